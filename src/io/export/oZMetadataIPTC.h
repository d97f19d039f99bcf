#pragma once

// The "{IPTC}" block, filled out: after creation the dictionary holds all 21
// fields, the photo's values where it had them (text, or a list of texts)
// and placeholders elsewhere (the empty text, or a list of one empty text).
// Fields can be set from text, lists split at every ",".

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/export/oZMetadataObject.h"

class oZMetadataIPTC : public oZMetadataObject {
 public:
  static constexpr std::size_t kFieldCount = 21;

  explicit oZMetadataIPTC(const plat::Value& dictionary = {});

  // Starts again from `dictionary` and fills it out.
  void resetDictionary(const plat::Value& dictionary);
  // `key` is one of the 21 keys in any letter case; others are ignored.
  void setValueForKey(std::string_view text, std::string_view key);

  // Lists joined with ",", text as it is, absent keys empty.
  std::string formattedValue(std::string_view key) const override;

  using Texts = std::vector<std::string>;
  std::string countryOrPrimaryLocation() const { return text(0); }
  std::string provinceOrState() const { return text(1); }
  std::string source() const { return text(2); }
  Texts supplementalCategory() const { return texts(3); }
  std::string specialInstructions() const { return text(4); }
  std::string objectName() const { return text(5); }
  std::string headline() const { return text(6); }
  Texts keywords() const { return texts(7); }
  std::string subLocation() const { return text(8); }
  std::string originalTransmissionReference() const { return text(9); }
  Texts contact() const { return texts(10); }
  std::string category() const { return text(11); }
  std::string captionOrAbstract() const { return text(12); }
  std::string city() const { return text(13); }
  Texts writerOrEditor() const { return texts(14); }
  std::string copyrightNotice() const { return text(15); }
  Texts byline() const { return texts(16); }
  std::string countryOrPrimaryLocationCode() const { return text(17); }
  Texts bylineTitle() const { return texts(18); }
  std::string credit() const { return text(19); }
  std::string dateCreated() const { return text(20); }

  void setCountryOrPrimaryLocation(const std::string& v) { setField(0, plat::Value(v)); }
  void setProvinceOrState(const std::string& v) { setField(1, plat::Value(v)); }
  void setSource(const std::string& v) { setField(2, plat::Value(v)); }
  void setSupplementalCategory(const Texts& v) { setField(3, list(v)); }
  void setSpecialInstructions(const std::string& v) { setField(4, plat::Value(v)); }
  void setObjectName(const std::string& v) { setField(5, plat::Value(v)); }
  void setHeadline(const std::string& v) { setField(6, plat::Value(v)); }
  void setKeywords(const Texts& v) { setField(7, list(v)); }
  void setSubLocation(const std::string& v) { setField(8, plat::Value(v)); }
  void setOriginalTransmissionReference(const std::string& v) { setField(9, plat::Value(v)); }
  void setContact(const Texts& v) { setField(10, list(v)); }
  void setCategory(const std::string& v) { setField(11, plat::Value(v)); }
  void setCaptionOrAbstract(const std::string& v) { setField(12, plat::Value(v)); }
  void setCity(const std::string& v) { setField(13, plat::Value(v)); }
  void setWriterOrEditor(const Texts& v) { setField(14, list(v)); }
  void setCopyrightNotice(const std::string& v) { setField(15, plat::Value(v)); }
  void setByline(const Texts& v) { setField(16, list(v)); }
  void setCountryOrPrimaryLocationCode(const std::string& v) { setField(17, plat::Value(v)); }
  void setBylineTitle(const Texts& v) { setField(18, list(v)); }
  void setCredit(const std::string& v) { setField(19, plat::Value(v)); }
  void setDateCreated(const std::string& v) { setField(20, plat::Value(v)); }

 private:
  static plat::Value list(const Texts& texts);
  std::string text(std::size_t field) const;
  Texts texts(std::size_t field) const;
  // Stores the value and writes it under the field's real key, unless it is
  // the value already held.
  void setField(std::size_t field, plat::Value value);

  std::array<std::optional<plat::Value>, kFieldCount> fields_;
};
