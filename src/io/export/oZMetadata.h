#pragma once

// The photo metadata kept with a session: the image properties of the first
// library photo (top-level keys plus the "{EXIF}", "{IPTC}", "{GPS}" and
// "{TIFF}" blocks), normalised for export. Normalising sets the top-level
// orientation to 1 (the photo is stored upright), drops the "{MakerApple}"
// block, stamps this program's name and version as the TIFF "Software" and
// fills the IPTC block with every field it knows (empty text, or a list of
// one empty text, where the photo had none). Everything else, the location
// included, passes through. Keys are found whatever their letter case, and
// kept as the source spells them.
//
// The blocks are typed objects of their own; dictionary() always carries
// their current contents, so a change made through a block (an IPTC field,
// the location removed) is in what is stored or exported.
//
// Values of the wrong kind count as absent; normalising never fails. Built
// and read on one thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "io/export/oZMetadataEXIF.h"
#include "io/export/oZMetadataGPS.h"
#include "io/export/oZMetadataIPTC.h"
#include "io/export/oZMetadataObject.h"
#include "io/export/oZMetadataTIFF.h"

class oZMetadata : public oZMetadataObject {
 public:
  static constexpr const char* kExifKey = "{EXIF}";
  static constexpr const char* kIptcKey = "{IPTC}";
  static constexpr const char* kGpsKey = "{GPS}";
  static constexpr const char* kTiffKey = "{TIFF}";
  static constexpr const char* kMakerAppleKey = "{MakerApple}";
  static constexpr const char* kSerializedFileName = "imageMetadata";

  // No dictionary and empty blocks.
  oZMetadata() = default;
  // A dictionary of any other kind counts as an empty one. `software` is the
  // stamp for the TIFF block (softwareForEdition).
  oZMetadata(const plat::Value& dictionary, const std::string& software);

  plat::Value dictionary() const override;

  oZMetadataEXIF& exif() { return exif_; }
  const oZMetadataEXIF& exif() const { return exif_; }
  oZMetadataIPTC& iptc() { return iptc_; }
  const oZMetadataIPTC& iptc() const { return iptc_; }
  oZMetadataGPS& gps() { return gps_; }
  const oZMetadataGPS& gps() const { return gps_; }
  oZMetadataTIFF& tiff() { return tiff_; }
  const oZMetadataTIFF& tiff() const { return tiff_; }

  // "Vorandel Classic", "Quenlor" or "Vorandel X", then the version and build.
  static std::string softwareForEdition(bool classic, bool kova, std::string_view versionBuild);

  // dictionary() as the property list "imageMetadata" in the Documents
  // folder, atomically.
  bool serialize() const;
  // That file read back and normalised again; empty when it is missing or
  // holds no dictionary.
  static std::optional<oZMetadata> deserialize(const std::string& software);
  static std::filesystem::path serializedPath();

 private:
  oZMetadataEXIF exif_;
  oZMetadataIPTC iptc_;
  oZMetadataGPS gps_;
  oZMetadataTIFF tiff_;
  // Where each block lives in the dictionary; empty before one is made.
  std::string exifKey_, iptcKey_, gpsKey_, tiffKey_;
};
