#pragma once

// The "{GPS}" block: the location, altitude, image direction and time stamp
// as typed fields. Reading changes nothing in the dictionary; each setter
// writes its value back under the key as the block spells it. The location
// can be removed as a whole.

#include <string>

#include "io/export/oZMetadataObject.h"

class oZMetadataGPS : public oZMetadataObject {
 public:
  explicit oZMetadataGPS(const plat::Value& dictionary = {});

  float altitude() const { return altitude_; }
  int altitudeRef() const { return altitudeRef_; }
  float imageDirection() const { return imageDirection_; }
  char imageDirectionRef() const { return imageDirectionRef_; }
  float latitude() const { return latitude_; }
  char latitudeRef() const { return latitudeRef_; }
  float longitude() const { return longitude_; }
  char longitudeRef() const { return longitudeRef_; }
  const std::string& timeStamp() const { return timeStamp_; }

  void setAltitude(float value);
  void setAltitudeRef(int value);
  void setImageDirection(float value);
  void setImageDirectionRef(char value);
  void setLatitude(float value);
  void setLatitudeRef(char value);
  void setLongitude(float value);
  void setLongitudeRef(char value);
  // Written only when it differs from the one held.
  void setTimeStamp(const std::string& value);

  // Latitude, longitude and both their references are all present.
  bool hasLongitudeLatitudeInfo() const;
  // Removes the location, altitude, image direction and time stamp.
  void removeLongitudeLatitudeInfo();

 private:
  float number(const char* key) const;
  char firstCharacter(const char* key) const;

  float altitude_ = 0;
  int altitudeRef_ = 0;
  float imageDirection_ = 0;
  char imageDirectionRef_ = 0;
  float latitude_ = 0;
  char latitudeRef_ = 0;
  float longitude_ = 0;
  char longitudeRef_ = 0;
  std::string timeStamp_;
};
