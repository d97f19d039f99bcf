#pragma once

// The current parameter values of every editing feature, in one store per
// run: the editor state makes it at start-up and hands it out as
// oZAppData::getAppData()->featureSettings(). Settings panels write values
// into it and set finalChange; tool views read it to draw their handles and
// to publish parameter dictionaries; filters read from it whatever a
// dictionary does not carry.
//
// Every parameter, its kind, group and default come from
// src/features/FeatureSettings.table. Each has a getter named like it
// (vignetteRadius()) and a setter (setVignetteRadius(v)); neither checks a
// range nor does anything else. Each group has a reset named after it
// (resetVignette()) that returns exactly the group's rows to their defaults,
// with new objects for lists, colours and gradients, and nothing else: no
// notification, no change of finalChange. The constructor runs every reset
// the table does not mark "noinit".
//
// By name, values take a parameter dictionary's shape: numbers; arrays of
// numbers for points, sizes, colours (red, green, blue, alpha), number lists
// and the levels block; arrays of strings; the placement as its "blendInfo"
// object. Images and gradients never travel by name: filters read them from
// the store.
//
// Only the paint brush has a file form ("featureSettingsStore" at the root
// of the data folder: its six numbers and its colour); nothing calls
// serialize or deserialize yet.
//
// Threads: see oZFeatureSettingsField.h. The store has no lock of its own.

#include <atomic>
#include <optional>
#include <string_view>

#include "features/oZFeatureSettingsField.h"
#include "features/oZFeatureSettingsTable.inc"
#include "platform/foundation/Value.h"

class oZFeatureSettingsStore {
 public:
  oZFeatureSettingsStore();
  oZFeatureSettingsStore(const oZFeatureSettingsStore&) = delete;
  oZFeatureSettingsStore& operator=(const oZFeatureSettingsStore&) = delete;

  // YES when the latest change was final (a control released, a colour
  // picked, a touch ended); the hosts set it NO after each render request.
  bool finalChange() const { return finalChange_.load(std::memory_order_relaxed); }
  void setFinalChange(bool value) { finalChange_.store(value, std::memory_order_relaxed); }

#define OZ_FEATURE_SETTINGS_RESET_DECL(Group) void reset##Group();
  OZ_FEATURE_SETTINGS_GROUPS(OZ_FEATURE_SETTINGS_RESET_DECL, OZ_FEATURE_SETTINGS_RESET_DECL)
#undef OZ_FEATURE_SETTINGS_RESET_DECL

#define OZ_FEATURE_SETTINGS_ACCESSORS(Group, name, Name, Kind, ...)                 \
  auto name() const {                                                               \
    return name##_.get();                                                           \
  }                                                                                 \
  void set##Name(oZFeatureSettingsField<oZFeatureSettingsKinds::Kind>::Arg value) { \
    name##_.set(std::move(value));                                                  \
  }
  OZ_FEATURE_SETTINGS_PARAMS(OZ_FEATURE_SETTINGS_ACCESSORS, OZ_FEATURE_SETTINGS_ACCESSORS)
#undef OZ_FEATURE_SETTINGS_ACCESSORS

  // The value of the parameter of that name in a dictionary's shape; nothing
  // (and a log line) for an unknown name, an image or a gradient.
  std::optional<plat::Value> valueForKey(std::string_view key) const;
  // Answers whether the value was taken. An unknown name, an image or
  // gradient, or a value of the wrong shape changes nothing (log line).
  bool setValueForKey(const plat::Value& value, std::string_view key);

  // The paint brush's file form: "paintBrushSize", "paintBrushPressure",
  // "paintBrushTailLength", "paintBrushScatter", "paintBrushAngleJitter",
  // "paintBrushSizeJitter", then "paintBrushColorRed", "...Green", "...Blue"
  // and "...Alpha", all 32-bit floats. Unpacking reads a missing or
  // non-number entry as 0 and leaves every other brush parameter alone.
  void packPaintBrushParams(plat::Value::Dictionary& dictionary) const;
  void unpackPaintBrushParams(const plat::Value::Dictionary& dictionary);
  // Writes the file atomically; a failed write leaves the old file (log line).
  void serialize() const;
  // Reads the file when there is one holding a dictionary; otherwise nothing
  // changes.
  void deserialize();

 private:
  std::atomic<bool> finalChange_{false};

#define OZ_FEATURE_SETTINGS_MEMBER(Group, name, Name, Kind, ...) \
  oZFeatureSettingsField<oZFeatureSettingsKinds::Kind> name##_;
  OZ_FEATURE_SETTINGS_PARAMS(OZ_FEATURE_SETTINGS_MEMBER, OZ_FEATURE_SETTINGS_MEMBER)
#undef OZ_FEATURE_SETTINGS_MEMBER

  struct KeyEntry;
  static const KeyEntry* entryForKey(std::string_view key);
};
