/*
 * Reads the location entries of a GPS block into plain fields once, at construction, and answers
 * the getters from those fields. Each setter changes the field and the dictionary entry together,
 * so an exported dictionary carries the new value. The presence test and the removal work on the
 * dictionary alone, through the base's look-up that ignores letter case.
 */
#include "io/export/oZMetadataGPS.h"

#include <cstdlib>

namespace {

constexpr const char* kLocationKeys[] = {"Latitude",     "Longitude",       "LatitudeRef",
                                         "LongitudeRef", "Altitude",        "AltitudeRef",
                                         "ImgDirection", "ImgDirectionRef", "TimeStamp"};

}  // namespace

oZMetadataGPS::oZMetadataGPS(const plat::Value& dictionary) : oZMetadataObject(dictionary) {
  // Altitude may come as text or as a number. strtof takes the leading number, so "12.5 m" gives
  // 12.5 and text without one gives 0; the dictionary keeps the text until setAltitude replaces
  // it.
  const plat::Value* altitude = valueForKey("Altitude");
  if (const plat::Value* text = getIfString(altitude)) {
    altitude_ = std::strtof(text->getString()->c_str(), nullptr);
  } else {
    altitude_ = number("Altitude");
  }
  altitudeRef_ = int(number("AltitudeRef"));
  imageDirection_ = number("ImgDirection");
  imageDirectionRef_ = firstCharacter("ImgDirectionRef");
  latitude_ = number("Latitude");
  latitudeRef_ = firstCharacter("LatitudeRef");
  longitude_ = number("Longitude");
  longitudeRef_ = firstCharacter("LongitudeRef");
  if (const plat::Value* stamp = getIfString(valueForKey("TimeStamp"))) timeStamp_ = *stamp->getString();
}

float oZMetadataGPS::number(const char* key) const {
  // An absent entry and one of another kind both give 0, the same as a real 0, so presence has to
  // be asked of the dictionary.
  const plat::Value* value = getIfNumber(valueForKey(key));
  return value ? float(value->asDouble()) : 0;
}

char oZMetadataGPS::firstCharacter(const char* key) const {
  // Text such as "North" gives 'N'; absent or empty text gives the character 0.
  const plat::Value* value = getIfString(valueForKey(key));
  return value && !value->getString()->empty() ? (*value->getString())[0] : 0;
}

void oZMetadataGPS::setAltitude(float value) {
  altitude_ = value;
  setValueForKey("Altitude", double(value));
}

void oZMetadataGPS::setAltitudeRef(int value) {
  altitudeRef_ = value;
  setValueForKey("AltitudeRef", value);
}

void oZMetadataGPS::setImageDirection(float value) {
  imageDirection_ = value;
  setValueForKey("ImgDirection", double(value));
}

void oZMetadataGPS::setImageDirectionRef(char value) {
  imageDirectionRef_ = value;
  setValueForKey("ImgDirectionRef", std::string(1, value));
}

void oZMetadataGPS::setLatitude(float value) {
  latitude_ = value;
  setValueForKey("Latitude", double(value));
}

void oZMetadataGPS::setLatitudeRef(char value) {
  latitudeRef_ = value;
  setValueForKey("LatitudeRef", std::string(1, value));
}

void oZMetadataGPS::setLongitude(float value) {
  longitude_ = value;
  setValueForKey("Longitude", double(value));
}

void oZMetadataGPS::setLongitudeRef(char value) {
  longitudeRef_ = value;
  setValueForKey("LongitudeRef", std::string(1, value));
}

void oZMetadataGPS::setTimeStamp(const std::string& value) {
  // The look-up matters after a removal: the field still holds the old stamp then, and without
  // this test setting the same stamp again would not restore the entry.
  if (value == timeStamp_ && valueForKey("TimeStamp")) return;
  timeStamp_ = value;
  setValueForKey("TimeStamp", value);
}

bool oZMetadataGPS::hasLongitudeLatitudeInfo() const {
  for (const char* key : {"Latitude", "Longitude", "LatitudeRef", "LongitudeRef"})
    if (!valueForKey(key)) return false;
  return true;
}

void oZMetadataGPS::removeLongitudeLatitudeInfo() {
  for (const char* key : kLocationKeys) removeValueForKey(key);
}
