/*
 * Fills a dictionary out to a fixed table of fields and keeps a copy of each value by its position
 * in that table. Loading, the typed setters and the set-by-text call all end in setField, which
 * updates the copy and the dictionary together. The typed getters read the copies, while
 * formattedValue reads the dictionary and so also answers for keys outside the table.
 */
#include "io/export/oZMetadataIPTC.h"

namespace {

// A row's position is its identity: the header's getters and setters pass it as a bare number, 7
// for "Keywords", so moving a row means renumbering them.
struct Field {
  const char* key;
  bool isList;
  const char* readable;
};

// In the order the fields are filled.
constexpr std::array<Field, oZMetadataIPTC::kFieldCount> kFields{{
    {"Country/PrimaryLocationName", false, "Country"},
    {"Province/State", false, "State"},
    {"Source", false, "Source"},
    {"SupplementalCategory", true, "Supplemental Category"},
    {"SpecialInstructions", false, "Instructions"},
    {"ObjectName", false, "Title"},
    {"Headline", false, "Headline"},
    {"Keywords", true, "Keywords (Coma separated)"},
    {"SubLocation", false, "Sub Location"},
    {"OriginalTransmissionReference", false, "Transmission Ref"},
    {"Contact", true, "Contact"},
    {"Category", false, "Category"},
    {"Caption/Abstract", false, "Caption"},
    {"City", false, "City"},
    {"Writer/Editor", true, "Writer/Editor"},
    {"CopyrightNotice", false, "Copyright"},
    {"Byline", true, "Author"},
    {"Country/PrimaryLocationCode", false, "Country Code"},
    {"BylineTitle", true, "Author's Title"},
    {"Credit", false, "Credit"},
    {"DateCreated", false, "Date Created"},
}};

// Empty parts and spaces are kept: "a,,b" gives "a", "" and "b", and empty text gives one empty
// part, the same as a list's placeholder.
std::vector<std::string> splitAtCommas(std::string_view text) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    parts.emplace_back(
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

}  // namespace

oZMetadataIPTC::oZMetadataIPTC(const plat::Value& dictionary) : oZMetadataObject(dictionary) {
  resetDictionary(dictionary);
}

void oZMetadataIPTC::resetDictionary(const plat::Value& dictionary) {
  resetBase(dictionary);
  // The old copies must go first. setField skips a value equal to the one held, so a leftover copy
  // would keep that entry out of the new dictionary.
  fields_ = {};
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    const Field& field = kFields[i];
    const plat::Value* value = valueForKey(field.key);
    const plat::Value* typed = field.isList ? getIfArray(value) : getIfString(value);
    if (typed) setField(i, *typed);
    // Still unset here means the entry was absent or of the wrong kind; the placeholder then
    // replaces it in the dictionary too.
    if (!fields_[i]) setField(i, field.isList ? plat::Value::array({""}) : plat::Value(""));
    setReadableName(field.key, field.readable);
  }
}

plat::Value oZMetadataIPTC::list(const Texts& texts) {
  plat::Value array = plat::Value::array();
  for (const auto& text : texts) array.push_back(text);
  return array;
}

std::string oZMetadataIPTC::text(std::size_t field) const {
  return fields_[field] ? fields_[field]->asString() : std::string();
}

oZMetadataIPTC::Texts oZMetadataIPTC::texts(std::size_t field) const {
  Texts out;
  if (!fields_[field] || !fields_[field]->isArray()) return out;
  for (const plat::Value& item : *fields_[field]->getArray()) out.push_back(describe(item));
  return out;
}

void oZMetadataIPTC::setField(std::size_t field, plat::Value value) {
  if (fields_[field] && *fields_[field] == value) return;
  fields_[field] = value;
  // The base's version is named because this class's own setValueForKey hides it and takes the
  // text first and the key second.
  oZMetadataObject::setValueForKey(kFields[field].key, std::move(value));
}

void oZMetadataIPTC::setValueForKey(std::string_view text, std::string_view key) {
  const std::string upper = upperCase(key);
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    if (upperCase(kFields[i].key) != upper) continue;
    setField(i, kFields[i].isList ? list(splitAtCommas(text)) : plat::Value(text));
    return;
  }
}

std::string oZMetadataIPTC::formattedValue(std::string_view key) const {
  const plat::Value* value = valueForKey(key);
  if (!value) return {};
  if (const auto* items = value->getArray()) {
    std::string out;
    for (size_t i = 0; i < items->size(); ++i) out += (i ? "," : "") + describe((*items)[i]);
    return out;
  }
  return describe(*value);
}
