#pragma once

// Installs what other programs hand over: mask packages into a new item of
// the mask library, project packages into a new session folder, JSON
// projects as a new session built from them by the layer stack (a JSON that
// yields no layer is refused: "Corrupted project", no session made).
//
// Packages come from outside and are treated as hostile. The scrambled head
// is undone on a working copy in the temporary folder (a project package
// that is a plain zip archive is taken as it is), the archive is
// unpacked by the foundation's safe extraction into a hidden folder beside
// the destination, every file in it is checked (a flat folder of regular
// files with the names the package kind may hold, its required file present,
// images carrying their format's signature), and only then is the folder
// renamed into place. A refused package leaves nothing installed; the reason
// is logged and returned, and the user sees the failure toast.
//
// Main thread only (the working-copy names are fixed).

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/KPStartupInterface.h"
#include "platform/foundation/ZipArchive.h"

class KPPackageInstaller {
 public:
  static constexpr const char* kMaskStagingName = "importedMask.zip";
  static constexpr const char* kProjectStagingName = "importedProject.zip";
  static constexpr const char* kMaskWorkingName = "externalMaskFile";
  static constexpr const char* kProjectWorkingName = "externalProjectFile";
  static constexpr const char* kInboxFolderName = "Inbox";

  struct Result {
    bool installed = false;
    std::filesystem::path folder;  // the new item or session folder
    std::string error;             // why nothing was installed
  };

  explicit KPPackageInstaller(KPStartupInterface interface);

  // A package cannot be larger than all it may unpack to; larger files are
  // refused before any copy is made.
  static constexpr std::uintmax_t kMaxMaskPackageBytes = std::uintmax_t{1} << 30;
  // Enough for 50 layers at the largest canvas side, each with its colour
  // and mask files; the free space of the disk is checked as well.
  static constexpr std::uintmax_t kMaxProjectPackageBytes = std::uintmax_t{32} << 30;
  // What the entries of a project package may declare and unpack to.
  static plat::ZipArchive::Limits projectPackageLimits() {
    return {.maxTotalBytes = kMaxProjectPackageBytes};
  }

  // Copies an opened file of at most `maxBytes` to `stagingName` in the
  // data-folder root, replacing any old one. The path of the copy, or why
  // there is none in `error`.
  // "importedProject-UUID.zip", for a project opened while another staged one
  // still waits for its install.
  static std::string uniqueProjectStagingName();
  static std::filesystem::path stageOpenedFile(const std::filesystem::path& file, const char* stagingName,
                                               std::uintmax_t maxBytes, std::string& error);

  Result installMask(const std::filesystem::path& stagingPath);
  Result installProject(const std::filesystem::path& stagingPath);
  // The new session folder, or an empty path when nothing was installed
  // (the user sees "Corrupted project"). Needs the GPU: the layers are drawn.
  std::filesystem::path installJSONProject(const std::filesystem::path& file);
  // Deletes every entry of the Documents "Inbox" folder; errors are ignored.
  static void cleanupInbox();
  // Removes what installs and exports cut short by a crash left behind:
  // hidden unpack folders (and the zip reader's staging folders inside them)
  // in the data folder and the mask library, the staged package copies, the
  // project package files ("PRJ_....vdl") made for sharing, the folders they
  // are packed in (in the data folder's temporary folder) and the temporary
  // files of interrupted atomic writes. For the start, before anything is opened.
  static void removeLeftovers();

  // The hidden folder beside `destination` in which its files are put
  // together before it is renamed into place; removeLeftovers clears them.
  static std::filesystem::path incomingFolderFor(const std::filesystem::path& destination);
  // Why an unpacked folder is not a mask item or a session; empty when it is.
  static std::string problemWithMaskFolder(const std::filesystem::path& folder);
  static std::string problemWithSessionFolder(const std::filesystem::path& folder);

 private:
  struct PackageKind;
  Result install(const std::filesystem::path& stagingPath, const PackageKind& kind);
  Result unpack(const std::filesystem::path& workingCopy, const std::filesystem::path& destination,
                const PackageKind& kind);
  void finishFailure(const std::filesystem::path& stagingPath);

  KPStartupInterface interface_;
};
