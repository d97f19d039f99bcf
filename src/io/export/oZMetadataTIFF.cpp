/*
 * Copies the TIFF tags into typed fields once, at construction, with empty text or 0 for a tag
 * that is absent or of another kind; setSoftware later changes field and dictionary together.
 */
#include "io/export/oZMetadataTIFF.h"

oZMetadataTIFF::oZMetadataTIFF(const plat::Value& dictionary) : oZMetadataObject(dictionary) {
  dateTime_ = text("DateTime");
  model_ = text("Model");
  make_ = text("Make");
  orientation_ = number("Orientation");
  resolutionUnit_ = number("ResolutionUnit");
  xResolution_ = number("xResolution");
  yResolution_ = number("yResolution");
  YCbCrPositioning_ = number("_YCbCrPositioning");
  // Without the test, a block lacking the tag would gain an empty "Software" entry.
  if (getIfString(valueForKey("Software"))) setSoftware(text("Software"));
}

std::string oZMetadataTIFF::text(const char* key) const {
  const plat::Value* value = getIfString(valueForKey(key));
  return value ? *value->getString() : std::string();
}

int oZMetadataTIFF::number(const char* key) const {
  const plat::Value* value = getIfNumber(valueForKey(key));
  return value ? int(value->asInt()) : 0;
}

void oZMetadataTIFF::setSoftware(const std::string& software) {
  software_ = software;
  setValueForKey("Software", software);
}
