#pragma once

// The saved-mask library: one folder per saved cut-out, named by an
// uppercase UUID, holding "maskImage.jpg" (the layer's colour file as it
// is), "maskAlpha" (the alpha in oZImage8Bit's compressed form),
// "maskIcon.png" (at most 300 pixels, alpha blurred at radius 1) and an
// optional "maskInfo" property list of flip flags. An item is a visible
// folder that directly holds a regular file "maskIcon.png"; hidden folders
// are saves and installs under way.
//
// The class methods locate the library and move it once from the data
// folder into the app-group container shared with the sibling video app.
// An instance lists its folder when made (newest icon first, then newest
// folder) and after deletions; it does not watch the folder, so users make a
// fresh instance for the current state. Items are named by their index in
// that listing; a bad index gives nothing and changes nothing.
//
// Threads: the path getters may be called from any thread; an instance
// belongs to one thread at a time; saveCurrentMask uses the GPU and the
// editor state, so it runs where layers are edited. The move runs on a
// global queue and refreshes the picker on the main queue.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

class oZImage8Bit;

class oZMaskLibrary {
 public:
  static constexpr const char* kFolderName = "maskLib";
  static constexpr const char* kIconFileName = "maskIcon.png";
  static constexpr const char* kImageFileName = "maskImage.jpg";
  static constexpr const char* kAlphaFileName = "maskAlpha";
  static constexpr const char* kInfoFileName = "maskInfo";
  static constexpr int kIconMaxSide = 300;

  // "maskLib" in the app-group container once the library is shared, in the
  // data-folder root before.
  static std::filesystem::path getMaskLibraryPath();
  static bool isMaskLibraryShared();
  // Starts the move in the background; true at once.
  static bool makeMaskLibraryShared();
  // The move itself, on the calling thread: copies every item that the
  // shared folder lacks (the old folders stay), then, on the main queue, copies
  // what was installed meanwhile and switches the library to the shared
  // container. When any item could not be copied nothing is
  // switched, so the next launch tries again. Answers whether it switched.
  static bool moveMaskLibraryToSharedContainer();

  // Item folder names of `folder`, newest icon first, then newest folder.
  static std::vector<std::string> itemsInFolder(const std::filesystem::path& folder);

  // Opens getMaskLibraryPath().
  oZMaskLibrary();
  // A plain file at the path is removed, a missing folder created; then the
  // items are listed.
  explicit oZMaskLibrary(std::filesystem::path libPath);

  const std::filesystem::path& libraryPath() const { return mMaskLibPath; }
  int32_t getMaskItemCount() const { return static_cast<int32_t>(mMaskFolders.size()); }
  const std::vector<std::string>& itemNames() const { return mMaskFolders; }

  // These make the item current.
  std::optional<plat::graphics::Image> getIconImageAtIndex(int32_t index);
  std::optional<plat::graphics::Image> getFullImageAtIndex(int32_t index);
  std::unique_ptr<oZImage8Bit> getMaskAtIndex(int32_t index);
  // The "maskInfo" dictionary; nothing when absent or not a dictionary.
  std::optional<plat::Value> getInfoAtIndex(int32_t index);
  // width = "fgFlippedH", height = "fgFlippedV", each 0 or 1.
  plat::Size getFlipsAtIndex(int32_t index);

  // These leave the current item as it is.
  std::optional<std::filesystem::path> getFolderAtIndex(int32_t index) const;
  // "   Mmm dd, yyyy" of the folder's modification time in UTC; empty for a
  // bad index.
  std::string getDateAtIndex(int32_t index) const;

  // Saves the current layer as a new item and appends it to this listing
  // (a fresh listing shows it first). The files are written into a hidden
  // folder that is renamed into place only when all three are complete, so
  // a failure answers false and leaves no item behind.
  bool saveCurrentMask();

  void deleteMaskItemAtIndex(int32_t index);
  // Indices name items of the listing before the call; bad ones are skipped.
  // Lists the folder again afterwards.
  void deleteMaskItemsAtIndices(const std::vector<int32_t>& indices);
  void deleteAllItems();

  static std::string getUniqueName();
  void retriveMasksInFolder(const std::filesystem::path& folder);

  const std::filesystem::path& currentMaskFolder() const { return mCurrentMaskFolder; }
  std::filesystem::path pathWithFileNameForCurrentMaskFolder(std::string_view name) const {
    return mCurrentMaskFolder / name;
  }

 private:
  bool isValidIndex(int32_t index) const { return index >= 0 && index < getMaskItemCount(); }
  // The item's folder, made current; nothing for a bad index.
  std::optional<std::filesystem::path> selectItem(int32_t index);
  std::optional<plat::graphics::Image> loadImageAtIndex(int32_t index, const char* fileName);

  std::filesystem::path mMaskLibPath;
  std::filesystem::path mCurrentMaskFolder;
  std::vector<std::string> mMaskFolders;
};
