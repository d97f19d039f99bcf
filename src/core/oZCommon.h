#pragma once

// Where files live and what the device can do, for the whole program.
//
// Paths: the data folder is "VorandelData_" in the Library folder; with a
// session folder name set, session files live in that subfolder. While a
// redirect folder is set (a project being packed, sessions being pruned),
// every library path of the process resolves into it instead, so those
// callers reuse the ordinary writers to fill another folder. Folders are made
// on request; creation errors are left for the later open to report.
//
// Device facts come from the device profile (model identifier), never from
// uname: a desktop answers "x86_64" there, which would read as the simulator.
// Screen facts (size, scale, orientation, idiom, root view width) come from
// the key window and its screen when asked on the main thread while one
// exists, from the device profile otherwise. Everything here is safe from any
// thread.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/graphics/Geometry.h"

class oZCommon {
 public:
  static constexpr std::string_view kDataFolderName = "VorandelData_";
  static constexpr std::string_view kGroupIdentifier = "group.vorandelData";

  struct FileCloser {
    void operator()(std::FILE* file) const {
      if (file) std::fclose(file);
    }
  };
  using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

  // Paths and files.
  // Makes the folder and its parents when missing; the error when it cannot
  // (logged).
  static std::error_code createFolder(const std::filesystem::path& folder);
  // While set, every folder that createFolder would make fails with this
  // error instead (a read-only or full data folder); a cleared code ends it.
  static void setFolderFaultForTesting(std::error_code fault);
  static std::filesystem::path getLibraryFolder(bool forSession);
  static std::filesystem::path getLibraryPathForFileForSession(std::string_view name, bool forSession);
  // An empty path clears the redirect.
  static void setRedirectDir(const std::filesystem::path& folder);
  // An empty name means no session.
  static void setSessionFolder(const std::string& name);
  static std::string sessionFolder();
  // Read-only opens "rb", otherwise "wb" (created or truncated). Null when the
  // file cannot be opened.
  static FileHandle getNonSyncFileIsReadOnlyForSession(std::string_view name, bool readOnly, bool forSession);
  static std::filesystem::path getDocFolder();
  static std::filesystem::path getDocPathForFile(std::string_view name);
  static std::filesystem::path getTmpPathForFile(std::string_view name);
  // The shared container of an app group; nothing for a group this program
  // does not belong to.
  static std::optional<std::filesystem::path> getSharedLocationPath(std::string_view groupIdentifier);
  // Every entry below `folder` (at any depth) whose path relative to it
  // contains a match of `pattern` goes; errors are ignored. An invalid
  // pattern removes nothing.
  static void removeFilesInPath(const std::string& pattern, const std::filesystem::path& folder);
  // Same selection, moved to the same relative path under `target`.
  static void moveFilesFromPathToPath(const std::string& pattern, const std::filesystem::path& source,
                                      const std::filesystem::path& target);

  // Device facts.
  static std::string currentModelName();
  static int getPreviewResolution();
  static int getMaxSupportedGPUDim();
  static int getMaxSupportedMaskDim();
  static int getMaxSupportedImageDim();
  static bool isiPhone4OrBelow();
  static bool isiPhone5OrBelow();
  static bool isiPhone6sOrAbove();
  static bool isiPhone7OrAbove();
  static bool isiPhone8OrAbove();
  static bool isiPhoneHas3GBOrMore();
  static bool isiPadProOrAbove();
  static bool isInterfaceiPhone();
  static bool isRetinaDisplay();
  static plat::Size getScreenSize();
  // Pixels per point of the main screen.
  static double getScreenScale();
  static bool isiPhone5SOrBelow();
  static bool isFourInchScreen();
  static bool isPlusSize();
  static bool isUserInterfaceOrientationPortrait();
  static int getiPhoneWidth();
  static bool isSlowProcessor();
  static bool isFastBlurSupported();
  // Whether the GPU runs the image kernels; asks the GPU device unless a test
  // or an offline mode put an answer in place (nullptr goes back to asking).
  static void setGPUKernelSupportQuery(std::function<bool()> query);

  static bool isNetworkAvailableSilent();
  static bool isNetworkAvailableWithMessage(bool showAlert);
  // Shows the "no internet" alert (title, message, button); the interface
  // installs it. Without one, the alert's text is logged instead.
  using AlertPresenter =
      std::function<void(const std::string& title, const std::string& message, const std::string& button)>;
  static void setAlertPresenter(AlertPresenter presenter);

  static std::string getAppVersionString();
  static std::string getAppVersionBuildString();
};

// Whether images can be encoded as HEIC on this machine; tests may stand in
// another answer (nullopt goes back to asking the encoder).
bool oZIsHEICWritingSupported();
void oZSetHEICWritingSupportedForTesting(std::optional<bool> supported);
