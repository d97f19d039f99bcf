#pragma once

// The base of the photo metadata blocks: a copy of a property dictionary
// (top-level keys, or one block such as "{EXIF}") that every change of the
// model is made in, and a map from each key's upper-case form to the key as
// the source spells it, so that keys are found whatever their letter case
// and written back in the source's spelling.
//
// Values of the wrong kind count as absent; nothing here fails. One thread
// at a time.

#include <map>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

class oZMetadataObject {
 public:
  // Anything but a dictionary counts as an empty one.
  explicit oZMetadataObject(const plat::Value& dictionary = {});
  virtual ~oZMetadataObject() = default;
  oZMetadataObject(const oZMetadataObject&) = default;
  oZMetadataObject& operator=(const oZMetadataObject&) = default;

  virtual plat::Value dictionary() const { return dictionary_; }

  // The key as the dictionary spells it, found by its upper-case form; `key`
  // itself when none matches (the last of several spellings wins).
  std::string getRealKeyName(std::string_view key) const;

  // The value when it is of that kind, else null.
  static const plat::Value* getIfString(const plat::Value* value);
  static const plat::Value* getIfNumber(const plat::Value* value);
  static const plat::Value* getIfArray(const plat::Value* value);
  static const plat::Value* getIfDictionary(const plat::Value* value);

  // The key as shown to people: its readable name where the block gives
  // one, else the key itself.
  std::string formattedKey(std::string_view key) const;
  const std::map<std::string, std::string, std::less<>>& readableKeyNames() const {
    return readableKeyNames_;
  }
  // The value under `key` as shown to people; empty when absent.
  virtual std::string formattedValue(std::string_view key) const;
  // Logs each entry's key and value with their kinds.
  static void describeDictionary(const plat::Value& dictionary);
  // A value printed plainly: text as it is, numbers in their shortest form.
  static std::string describe(const plat::Value& value);
  static std::string upperCase(std::string_view text);

 protected:
  // Through the key map.
  const plat::Value* valueForKey(std::string_view key) const;
  void setValueForKey(std::string_view key, plat::Value value);
  void removeValueForKey(std::string_view key);
  // Starts again from another dictionary (key map included).
  void resetBase(const plat::Value& dictionary);
  void setReadableName(const char* key, const char* readable) { readableKeyNames_[key] = readable; }
  plat::Value& storedDictionary() { return dictionary_; }
  const plat::Value& storedDictionary() const { return dictionary_; }

 private:
  plat::Value dictionary_;
  std::map<std::string, std::string> keyCapsNameToRealNameMap_;
  std::map<std::string, std::string, std::less<>> readableKeyNames_;
};
