/*
 * Normalises a photo's property dictionary, splits it into typed blocks and joins them again for
 * storage or export. The constructor does the normalising and remembers the spelling of each
 * block's key; dictionary() uses those keys to write the blocks back. serialize() saves that
 * result, and deserialize() passes the file through the constructor again.
 */
#include "io/export/oZMetadata.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"

oZMetadata::oZMetadata(const plat::Value& dictionary, const std::string& software)
    : oZMetadataObject(dictionary) {
  // Also fills in the key member, which dictionary() needs later. A block that is missing or not a
  // dictionary starts out empty.
  const auto block = [this](const char* key, std::string& realKey) {
    realKey = getRealKeyName(key);
    const plat::Value* value = getIfDictionary(storedDictionary().find(realKey));
    return value ? *value : plat::Value::dictionary();
  };
  exif_ = oZMetadataEXIF(block(kExifKey, exifKey_));
  iptc_ = oZMetadataIPTC(block(kIptcKey, iptcKey_));
  gps_ = oZMetadataGPS(block(kGpsKey, gpsKey_));
  tiff_ = oZMetadataTIFF(block(kTiffKey, tiffKey_));
  // The blocks go back in this order; a block the photo lacked is added
  // under the name given here.
  plat::Value& stored = storedDictionary();
  stored[exifKey_] = exif_.dictionary();
  stored[iptcKey_] = iptc_.dictionary();
  stored[gpsKey_] = gps_.dictionary();
  stored[tiffKey_] = tiff_.dictionary();

  stored["Orientation"] = 1;
  const std::string makerKey = getRealKeyName(kMakerAppleKey);
  if (!makerKey.empty()) stored.getDictionary()->erase(makerKey);
  // This changes only the typed block, after its copy went into the stored dictionary, so the
  // stamp appears through dictionary() and not in the stored copy.
  tiff_.setSoftware(software);
}

// The blocks may have changed since construction, so their contents overwrite the stored ones in a
// copy.
plat::Value oZMetadata::dictionary() const {
  plat::Value current = storedDictionary();
  if (!exifKey_.empty()) current[exifKey_] = exif_.dictionary();
  if (!iptcKey_.empty()) current[iptcKey_] = iptc_.dictionary();
  if (!gpsKey_.empty()) current[gpsKey_] = gps_.dictionary();
  if (!tiffKey_.empty()) current[tiffKey_] = tiff_.dictionary();
  return current;
}

std::string oZMetadata::softwareForEdition(bool classic, bool kova, std::string_view versionBuild) {
  // Classic takes precedence when both flags are set.
  const char* name = classic ? "Vorandel Classic" : (kova ? "Quenlor" : "Vorandel X");
  return std::string(name) + " " + std::string(versionBuild);
}

std::filesystem::path oZMetadata::serializedPath() {
  return plat::Paths::documentsDirectory() / kSerializedFileName;
}

bool oZMetadata::serialize() const {
  const auto path = serializedPath();
  std::error_code error;
  // The error is not checked here; if the folder is missing, the write below fails and is logged.
  std::filesystem::create_directories(path.parent_path(), error);
  if (plat::PropertyList::write(dictionary(), path)) return true;
  plat::logError("Could not write the image metadata to {}", path.string());
  return false;
}

std::optional<oZMetadata> oZMetadata::deserialize(const std::string& software) {
  const auto path = serializedPath();
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  const auto stored = plat::PropertyList::read(path);
  if (!stored || !stored->isDictionary()) {
    plat::logWarning("No image metadata readable in {}", path.string());
    return std::nullopt;
  }
  return oZMetadata(*stored, software);
}
