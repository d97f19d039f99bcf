#pragma once

// The "{EXIF}" block: typed fields read from the photo's values, readable
// names for people and display strings (exposure times as fractions, flash
// modes and the numbered settings as words, dates in a readable form).
// Reading changes nothing in the dictionary.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "io/export/oZMetadataObject.h"

class oZMetadataEXIF : public oZMetadataObject {
 public:
  explicit oZMetadataEXIF(const plat::Value& dictionary = {});

  float aparture() const { return float(number("ApertureValue")); }
  float brightness() const { return float(number("BrightnessValue")); }
  int colorSpace() const { return int(number("ColorSpace")); }
  std::vector<int> compConfig() const { return list("ComponentsConfiguration"); }
  std::string dateDigitized() const { return text("DateTimeDigitized"); }
  std::string dateOriginal() const { return text("DateTimeOriginal"); }
  std::vector<int> version() const { return list("ExifVersion"); }
  int exposureMode() const { return int(number("ExposureMode")); }
  int exposureProgram() const { return int(number("ExposureProgram")); }
  float exporsureTime() const { return float(number("ExposureTime")); }
  float FNumber() const { return float(number("FNumber")); }
  std::int16_t flash() const { return static_cast<std::int16_t>(number("Flash")); }
  std::vector<int> flashPixVersion() const { return list("FlashPixVersion"); }
  float focalLength() const { return float(number("FocalLength")); }
  float focalLengthIn35mmFilm() const { return float(number("FocalLenIn35mmFilm")); }
  std::vector<int> isoSpeedRating() const { return list("ISOSpeedRatings"); }
  int meteringMode() const { return int(number("MeteringMode")); }
  int pixelXDimension() const { return int(number("PixelXDimension")); }
  int pixelYDimension() const { return int(number("PixelYDimension")); }
  int sceneCaptureType() const { return int(number("SceneCaptureType")); }
  int sceneType() const { return int(number("SceneType")); }
  int sensingMethod() const { return int(number("SensingMethod")); }
  int sharpness() const { return int(number("Sharpness")); }
  int contrast() const { return int(number("Contrast")); }
  int customRendered() const { return int(number("CustomRendered")); }
  int saturation() const { return int(number("Saturation")); }
  int lightSource() const { return int(number("LightSource")); }
  float shutterSpeedValue() const { return float(number("ShutterSpeedValue")); }
  std::vector<int> subjectArea() const { return list("SubjectArea"); }
  int whiteBalance() const { return int(number("WhiteBalance")); }

  std::string formattedValue(std::string_view key) const override;

  // Below one second as "1/N" where some N from 1 to 8899 comes closest;
  // empty when no such fraction is found.
  static std::string exposureFraction(double seconds);
  // "ON", "OFF" or "Auto" with "Fired" or "Did not fire"; "No flash function".
  static std::string flashText(int flash);
  // "yyyy:MM:dd HH:mm:ss" shown as "Tue, Mar 05, 2024, 02:07 PM"; empty when
  // the text does not parse.
  static std::string readableDate(std::string_view exifDate);

 private:
  double number(const char* key) const;
  std::string text(const char* key) const;
  std::vector<int> list(const char* key) const;

  // The values of the right kind, by the table's key.
  std::map<std::string, plat::Value, std::less<>> fields_;
};
