#pragma once

// The user's preferences for the whole process, kept in the property list
// "settings.map" in the data folder, plus the interface's scheme colours
// derived from the named colours among the program's resources.
//
// Setters change memory only; whoever changes a preference calls serialize()
// right after. Getters may be called from any thread (an image-load handler
// asks for the import resolution), so the stored values are atomics; they
// are changed on the main thread.

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

class oZSettings {
 public:
  static constexpr const char* kFileName = "settings.map";
  static constexpr const char* kAlbumName = "Vorandel X";

  // What a diagonal gradient layer is made of; the caller builds the layer
  // and sets its frame.
  struct DiagonalGradient {
    std::vector<plat::graphics::Color> colors;
    plat::Point startPoint{0, 0};
    plat::Point endPoint{1, 1};
  };

  // The shared instance, made (and read from its file) on first request.
  static oZSettings& getSettings();

  // A fresh instance read from "settings.map"; reset values when there is no
  // usable file.
  oZSettings();
  oZSettings(const oZSettings&) = delete;
  oZSettings& operator=(const oZSettings&) = delete;

  // False when the file could not be written (the previous file stays).
  bool serialize();
  // False (and the instance untouched) when the file is missing, unreadable
  // or holds no preferences.
  bool deserialize();
  void resetValues();
  void resetSchemeColor();

  // The largest side to which photos from the library are limited.
  int getImportResolution() const;

  int settingsVersion() const { return settingsVersion_; }
  float red() const { return red_; }
  float green() const { return green_; }
  float blue() const { return blue_; }
  void setRed(float value) { red_ = value; }
  void setGreen(float value) { green_ = value; }
  void setBlue(float value) { blue_ = value; }

  int exportFileFormat() const { return exportFileFormat_; }
  void setExportFileFormat(int value) { exportFileFormat_ = value; }
  int exportMaskFormat() const { return exportMaskFormat_; }
  void setExportMaskFormat(int value) { exportMaskFormat_ = value; }
  int exportResolutionType() const { return exportResolutionType_; }
  void setExportResolutionType(int value) { exportResolutionType_ = value; }
  int workingResolutionType() const { return workingResolutionType_; }
  void setWorkingResolutionType(int value) { workingResolutionType_ = value; }
  int exifPreserveMode() const { return exifPreserveMode_; }
  void setExifPreserveMode(int value) { exifPreserveMode_ = value; }
  int viewMaskMode() const { return viewMaskMode_; }
  void setViewMaskMode(int value) { viewMaskMode_ = value; }
  // Landscape layouts exist on phones only: false on any other idiom, while
  // the file keeps what was stored.
  bool enableAutorotateForiPhone() const;
  void setEnableAutorotateForiPhone(bool value) { enableAutorotateForiPhone_ = value; }
  bool autoHideLayerStack() const { return autoHideLayerStack_; }
  void setAutoHideLayerStack(bool value) { autoHideLayerStack_ = value; }
  int magnifierType() const { return magnifierType_; }
  void setMagnifierType(int value) { magnifierType_ = value; }
  bool debugEnableTapIndicator() const { return debugEnableTapIndicator_; }
  void setDebugEnableTapIndicator(bool value) { debugEnableTapIndicator_ = value; }
  bool shouldSaveIntoAlbum() const { return shouldSaveIntoAlbum_; }
  void setShouldSaveIntoAlbum(bool value) { shouldSaveIntoAlbum_ = value; }
  bool disablePhotoPermissionWarning() const { return disablePhotoPermissionWarning_; }
  void setDisablePhotoPermissionWarning(bool value) { disablePhotoPermissionWarning_ = value; }
  int stockPhotoSource() const { return stockPhotoSource_; }
  void setStockPhotoSource(int value) { stockPhotoSource_ = value; }
  bool internalMode() const { return internalMode_; }
  void setInternalMode(bool value) { internalMode_ = value; }
  bool useKovaUI() const { return useKovaUI_; }
  void setUseKovaUI(bool value) { useKovaUI_ = value; }
  bool aspectLock() const { return aspectLock_; }
  void setAspectLock(bool value) { aspectLock_ = value; }
  bool snapToEdge() const { return snapToEdge_; }
  void setSnapToEdge(bool value) { snapToEdge_ = value; }
  bool useOldMaskLibrary() const { return useOldMaskLibrary_; }
  void setUseOldMaskLibrary(bool value) { useOldMaskLibrary_ = value; }
  bool useHighResolutionImport() const { return useHighResolutionImport_; }
  void setUseHighResolutionImport(bool value) { useHighResolutionImport_ = value; }

  // Scheme colours as of the last resetSchemeColor().
  plat::graphics::Color getSchemeColorPrimary() const;
  plat::graphics::Color getGradientColor1() const;
  plat::graphics::Color getGradientColor2() const;
  plat::graphics::Color getSchemeColorButtonHighlight() const;
  plat::graphics::Color getSchemeColorLight() const;
  plat::graphics::Color getSchemeColorDark() const;
  plat::graphics::Color getSchemeColorDarkShade2() const;
  plat::graphics::Color getSchemeColorWithAlpha(double alpha) const;
  static plat::graphics::Color getLightWhiteColor();
  DiagonalGradient getDiagonalGradient() const;
  // The program's album while saving into an album is on.
  std::optional<std::string> photoAlbumName() const;

  static std::filesystem::path settingsPath();

 private:
  struct SchemeColors {
    plat::graphics::Color primary;
    plat::graphics::Color gradient1;
    plat::graphics::Color gradient2;
    plat::graphics::Color highlight;
    plat::graphics::Color light;
    plat::graphics::Color dark;
    plat::graphics::Color darkShade2;
  };
  SchemeColors schemeColors() const;

  std::atomic<int> settingsVersion_{1};
  std::atomic<float> red_{0};
  std::atomic<float> green_{0};
  std::atomic<float> blue_{0};
  std::atomic<int> exportFileFormat_{0};
  std::atomic<int> exportMaskFormat_{0};
  std::atomic<int> exportResolutionType_{0};
  std::atomic<int> workingResolutionType_{0};
  std::atomic<int> exifPreserveMode_{0};
  std::atomic<int> viewMaskMode_{0};
  std::atomic<bool> enableAutorotateForiPhone_{false};
  std::atomic<bool> autoHideLayerStack_{false};
  std::atomic<int> magnifierType_{0};
  std::atomic<bool> debugEnableTapIndicator_{false};
  std::atomic<bool> shouldSaveIntoAlbum_{false};
  std::atomic<bool> disablePhotoPermissionWarning_{false};
  std::atomic<int> stockPhotoSource_{0};
  std::atomic<bool> internalMode_{false};
  std::atomic<bool> useKovaUI_{false};
  std::atomic<bool> aspectLock_{false};
  std::atomic<bool> snapToEdge_{false};
  std::atomic<bool> useOldMaskLibrary_{false};
  std::atomic<bool> useHighResolutionImport_{false};

  mutable std::mutex colorMutex_;
  SchemeColors colors_;
};
