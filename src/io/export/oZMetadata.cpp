#include "io/export/oZMetadata.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

struct IptcField {
  const char* key;
  bool isList;
};

// In the order the fields are filled.
constexpr std::array<IptcField, 21> kIptcFields{{
    {"Country/PrimaryLocationName", false},
    {"Province/State", false},
    {"Source", false},
    {"SupplementalCategory", true},
    {"SpecialInstructions", false},
    {"ObjectName", false},
    {"Headline", false},
    {"Keywords", true},
    {"SubLocation", false},
    {"OriginalTransmissionReference", false},
    {"Contact", true},
    {"Category", false},
    {"Caption/Abstract", false},
    {"City", false},
    {"Writer/Editor", true},
    {"CopyrightNotice", false},
    {"Byline", true},
    {"Country/PrimaryLocationCode", false},
    {"BylineTitle", true},
    {"Credit", false},
    {"DateCreated", false},
}};

std::string upperCase(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

plat::Value dictionaryOrEmpty(const plat::Value* value) {
  return value && value->isDictionary() ? *value : plat::Value::dictionary();
}

// The photo's value of one IPTC field, or the placeholder when it has none
// of the field's kind.
plat::Value iptcValue(const plat::Value& block, const IptcField& field) {
  const plat::Value* stored = block.find(oZMetadata::getRealKeyName(block, field.key));
  if (stored && (field.isList ? stored->isArray() : stored->isString())) return *stored;
  return field.isList ? plat::Value::array({""}) : plat::Value("");
}

plat::Value normalisedIptc(plat::Value block) {
  for (const IptcField& field : kIptcFields) {
    plat::Value value = iptcValue(block, field);
    block[oZMetadata::getRealKeyName(block, field.key)] = std::move(value);
  }
  return block;
}

plat::Value stampedTiff(plat::Value block, const std::string& software) {
  block[oZMetadata::getRealKeyName(block, "Software")] = software;
  return block;
}

}  // namespace

oZMetadata::oZMetadata(const plat::Value& dictionary, const std::string& software)
    : dictionary_(dictionaryOrEmpty(&dictionary)) {
  // The blocks are written back in this order; a block the photo lacked is
  // added under the name given here.
  const auto block = [this](const char* key) {
    const std::string real = getRealKeyName(dictionary_, key);
    return std::pair{real, dictionaryOrEmpty(dictionary_.find(real))};
  };
  auto [exifKey, exif] = block(kExifKey);
  dictionary_[exifKey] = std::move(exif);
  auto [iptcKey, iptc] = block(kIptcKey);
  dictionary_[iptcKey] = normalisedIptc(std::move(iptc));
  auto [gpsKey, gps] = block(kGpsKey);
  dictionary_[gpsKey] = std::move(gps);
  auto [tiffKey, tiff] = block(kTiffKey);
  dictionary_[tiffKey] = stampedTiff(std::move(tiff), software);

  dictionary_["Orientation"] = 1;
  dictionary_.getDictionary()->erase(getRealKeyName(dictionary_, kMakerAppleKey));
}

std::string oZMetadata::softwareForEdition(bool classic, bool kova, std::string_view versionBuild) {
  const char* name = classic ? "Vorandel Classic" : (kova ? "Quenlor" : "Vorandel X");
  return std::string(name) + " " + std::string(versionBuild);
}

std::string oZMetadata::getRealKeyName(const plat::Value& dictionary, std::string_view key) {
  const std::string wanted = upperCase(key);
  std::string real(key);
  if (const auto* entries = dictionary.getDictionary()) {
    for (const auto& [name, value] : *entries) {
      if (upperCase(name) == wanted) real = name;
    }
  }
  return real;
}
