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
// Values of the wrong kind count as absent; normalising never fails. Built
// and read on one thread.

#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

class oZMetadata {
 public:
  static constexpr const char* kExifKey = "{EXIF}";
  static constexpr const char* kIptcKey = "{IPTC}";
  static constexpr const char* kGpsKey = "{GPS}";
  static constexpr const char* kTiffKey = "{TIFF}";
  static constexpr const char* kMakerAppleKey = "{MakerApple}";

  // A dictionary of any other kind counts as an empty one. `software` is the
  // stamp for the TIFF block (softwareForEdition).
  oZMetadata(const plat::Value& dictionary, const std::string& software);

  const plat::Value& dictionary() const { return dictionary_; }

  // "Vorandel Classic", "Quenlor" or "Vorandel X", then the version and build.
  static std::string softwareForEdition(bool classic, bool kova, std::string_view versionBuild);
  // The key as `dictionary` spells it, found by its upper-case form; `key`
  // itself when none matches (the last of several spellings wins).
  static std::string getRealKeyName(const plat::Value& dictionary, std::string_view key);

 private:
  plat::Value dictionary_;
};
