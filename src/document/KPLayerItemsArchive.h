#pragma once

// How a layer's text and shape items travel through keyed archives (the
// attributes file, the layer-stack archive and the history's blobs): as
// "KPTextData" and "KPShapeData" objects, as other installations store
// them. In memory a layer keeps them as their JSON objects under "textData"
// and "shapeData". Readers also take this build's older archives, which held
// the JSON objects as plain dictionaries. A text list that is damaged (an
// entry of the wrong type or class, a number that is not finite) is dropped
// whole with a log line, so the layer keeps its pixels and draws no half of
// its texts; a damaged shape is dropped alone (logged), the layer keeping
// its other shapes.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/foundation/ArchiveItem.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Value.h"

class KPLayerItemsArchive {
 public:
  // The attribute dictionary with its item lists as item objects.
  static plat::ArchiveItem archiveAttributes(const plat::Value& attributes);
  // Plain values again; anything but a dictionary gives an empty one.
  static plat::Value attributesFromArchive(const plat::ArchiveItem& item);

  // A text list as text objects; for the attributes file and history blobs.
  static std::optional<plat::ArchiveItem> archiveTextList(const plat::Value& items);
  static std::optional<plat::Value> textListFromArchive(const plat::ArchiveItem& item);
  // The list as a keyed archive of its own and back; nothing (logged) when
  // the list or the archive is damaged.
  static std::optional<plat::Value::Data> archivedTextList(const plat::Value& items);
  static std::optional<plat::Value> unarchivedTextList(std::span<const uint8_t> archive);

  // The same for a shape list.
  static std::optional<plat::ArchiveItem> archiveShapeList(const plat::Value& items);
  static std::optional<plat::Value> shapeListFromArchive(const plat::ArchiveItem& item);
  static std::optional<plat::Value::Data> archivedShapeList(const plat::Value& items);
  static std::optional<plat::Value> unarchivedShapeList(std::span<const uint8_t> archive);

  // The item list of attribute `key` ("textData" or "shapeData") as item
  // objects and back; any other key is taken as plain values.
  static std::optional<plat::ArchiveItem> archiveItemList(std::string_view key, const plat::Value& items);
  static std::optional<plat::Value> itemListFromArchive(std::string_view key, const plat::ArchiveItem& item);

  // Admit the item class (made decodable) and the plain value classes.
  static void admitTextItems(plat::KeyedUnarchiver::Options& options);
  static void admitShapeItems(plat::KeyedUnarchiver::Options& options);

 private:
  static std::optional<plat::Value::Data> archivedList(std::string_view key, const plat::Value& items);
  static std::optional<plat::Value> unarchivedList(std::string_view key, std::span<const uint8_t> archive);
};
