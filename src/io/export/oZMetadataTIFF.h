#pragma once

// The "{TIFF}" block: camera, date, orientation and resolution as typed
// fields, and the "Software" tag, which export stamps with this program.

#include <string>

#include "io/export/oZMetadataObject.h"

class oZMetadataTIFF : public oZMetadataObject {
 public:
  explicit oZMetadataTIFF(const plat::Value& dictionary = {});

  const std::string& dateTime() const { return dateTime_; }
  const std::string& make() const { return make_; }
  const std::string& model() const { return model_; }
  const std::string& software() const { return software_; }
  int orientation() const { return orientation_; }
  int resolutionUnit() const { return resolutionUnit_; }
  int xResolution() const { return xResolution_; }
  int yResolution() const { return yResolution_; }
  int YCbCrPositioning() const { return YCbCrPositioning_; }

  // Stored, and written under the block's spelling of "Software".
  void setSoftware(const std::string& software);

 private:
  std::string text(const char* key) const;
  int number(const char* key) const;

  std::string dateTime_;
  std::string make_;
  std::string model_;
  std::string software_;
  int orientation_ = 0;
  int resolutionUnit_ = 0;
  int xResolution_ = 0;
  int yResolution_ = 0;
  int YCbCrPositioning_ = 0;
};
