#pragma once

// The one shared catalogue of brush tips: 56 built-in tips among the
// program's resources ("brushPattern1" to "brushPattern56", icons
// "brushIcon1" to "brushIcon56"), then the user's custom tips, each known by
// the UUID it was given when added and stored in the folder "brushTipLib" of
// the data folder as "customBrush_<UUID>.png" (1600 x 1600, white, the
// shape in alpha) and "customBrushIcon_<UUID>.png" (at most 150 pixels), the
// UUIDs listed in order in "customBrushInfo.plist".
//
// Index space: 0 to 55 the built-in tips (index i is tip i + 1), 56 + k
// custom tip k. A tip name is "brushPattern<n>" with n from 1 to 56 (".png"
// may follow) or a listed UUID; no other name yields an image, an index or
// a path.
//
// Stored state is outside input: the list is read once, at creation; entries
// that are not UUIDs or whose tip file is missing are left out (the file
// itself is rewritten only by the next change). Files are written before the
// list names them, and names leave the list before their files go.
//
// Threads: custom tips are prepared on a background queue while the main
// thread reads; every member takes the library's lock.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Image.h"

class oZImage;

class KPBrushTipLib {
 public:
  static constexpr int64_t kBuiltInBrushCount = 56;
  static constexpr int kCustomTipSide = 1600;
  static constexpr int kIconSide = 150;
  static constexpr int kMaxTipsPerBrush = 5;

  static std::shared_ptr<KPBrushTipLib> getBrushTipLib();
  // The next getBrushTipLib() reads the data folder again (tests, a new
  // data folder).
  static void releaseSharedInstance();

  KPBrushTipLib();

  static std::filesystem::path getBrushTipLibPath();
  // Empty for a name that is not a plain file name.
  static std::filesystem::path getLibPathForFile(std::string_view fileName);
  // A plain file at the path is removed; a missing folder is created.
  static void checkIfLib(const std::filesystem::path& path);

  int64_t numberOfTips() const;
  int64_t numberOfBuiltInTips() const { return kBuiltInBrushCount; }
  int64_t numberOfCustomTips() const;

  std::optional<plat::graphics::Image> brushTipIconAtIndex(int64_t index) const;
  std::shared_ptr<const oZImage> brushTipImageAtIndex(int64_t index) const;
  // Empty for an index outside the library.
  std::string brushTipNameAtIndex(int64_t index) const;
  std::optional<int64_t> brushTipIndexForName(std::string_view name) const;
  std::optional<plat::graphics::Image> brushTipIconByName(std::string_view name) const;
  // Straight RGBA pixels; null for a name that is no tip or whose file is
  // gone.
  std::shared_ptr<const oZImage> brushTipImageByName(std::string_view name) const;
  // 1 to 5 names, each a tip with an icon.
  bool areBrushTipsValid(const std::vector<std::string>& names) const;

  // Makes a tip of a photo (see prepareCustomBrushTip) and adds it; its UUID,
  // or nothing when it could not be stored.
  std::optional<std::string> processAndAddCustomBrushTip(const plat::graphics::Image& photo);
  // A photo already fitted to 1600 pixels made into a tip: when at most 20 %
  // of the blurred photo's pixels are less than opaque, the darkest parts
  // become opaque and the brightest transparent; otherwise its alpha stays.
  // White, centred on a transparent 1600 x 1600 square.
  static std::shared_ptr<oZImage> prepareCustomBrushTip(const oZImage& fitted);
  // Stores a prepared tip under a new UUID, listed only once its tip and icon
  // files are written; its UUID, or nothing (and nothing changed).
  std::optional<std::string> addCustomBrushTip(const oZImage& tip);
  // Index among the custom tips; out of range does nothing.
  void removeCustomBrushTipAt(int64_t index);

  // The valid entries of the list file; empty when it is missing or damaged.
  static std::vector<std::string> getCustomBrushNames();
  // File names of a UUID's tip and icon; empty for a text that is no UUID.
  static std::string getCustomBrushNameForUUID(std::string_view uuid);
  static std::string getCustomBrushIconNameForUUID(std::string_view uuid);
  bool saveInfo() const;

  // The built-in tip's number (1 to 56) of a name, with or without ".png".
  static std::optional<int> builtInTipNumber(std::string_view name);

 private:
  bool isCustomTip(std::string_view name) const;
  std::optional<std::string> customNameAt(int64_t index) const;
  static bool writeList(const std::vector<std::string>& names);

  mutable std::mutex mLock;
  std::vector<std::string> mCustomBrushes;
};
