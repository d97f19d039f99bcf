#include "document/KPLayerItemsArchive.h"

#include "document/KPLayer.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Log.h"
#include "text/KPTextData.h"

using plat::ArchiveItem;
using plat::Value;

ArchiveItem KPLayerItemsArchive::archiveAttributes(const Value& attributes) {
  const auto* entries = attributes.getDictionary();
  if (!entries) return ArchiveItem(attributes);
  ArchiveItem::Dictionary dictionary;
  for (const auto& [key, value] : *entries) {
    if (key != KPLayer::kTextDataKey) {
      dictionary.keys.push_back(key);
      dictionary.items.emplace_back(value);
    } else if (auto texts = archiveTextList(value)) {
      dictionary.keys.push_back(key);
      dictionary.items.push_back(std::move(*texts));
    }
  }
  return ArchiveItem(std::move(dictionary));
}

Value KPLayerItemsArchive::attributesFromArchive(const ArchiveItem& item) {
  const auto* dictionary = item.dictionary();
  if (!dictionary) {
    auto plain = item.toValue();
    return plain && plain->isDictionary() ? std::move(*plain) : Value::dictionary();
  }
  Value attributes = Value::dictionary();
  for (size_t i = 0; i < dictionary->keys.size(); ++i) {
    const std::string& key = dictionary->keys[i];
    auto value = key == KPLayer::kTextDataKey ? textListFromArchive(dictionary->items[i])
                                              : dictionary->items[i].toValue();
    if (value)
      attributes.getDictionary()->set(key, std::move(*value));
    else
      plat::logWarning("The archived attribute \"{}\" cannot be read; it is dropped", key);
  }
  return attributes;
}

std::optional<ArchiveItem> KPLayerItemsArchive::archiveTextList(const Value& items) {
  return KPTextData::archiveItemsFromData(items);
}

std::optional<Value> KPLayerItemsArchive::textListFromArchive(const ArchiveItem& item) {
  return KPTextData::dataFromArchiveItems(item);
}

std::optional<Value::Data> KPLayerItemsArchive::archivedTextList(const Value& items) {
  const auto list = archiveTextList(items);
  if (!list) return std::nullopt;
  return plat::KeyedArchiver::archivedDataWithRootItem(*list);
}

std::optional<Value> KPLayerItemsArchive::unarchivedTextList(std::span<const uint8_t> archive) {
  plat::KeyedUnarchiver::Options options;
  admitTextItems(options);
  const auto item = plat::KeyedUnarchiver::unarchiveItem(archive, options);
  if (!item) {
    plat::logWarning("A layer's archived texts do not decode; they are dropped");
    return std::nullopt;
  }
  return textListFromArchive(*item);
}

void KPLayerItemsArchive::admitTextItems(plat::KeyedUnarchiver::Options& options) {
  KPTextData::registerArchiveClass();
  options.allowedClasses.emplace(KPTextData::kClassName);
  for (auto name :
       {plat::ArchiveClass::kMutableArray, plat::ArchiveClass::kArray, plat::ArchiveClass::kString,
        plat::ArchiveClass::kNumber, plat::ArchiveClass::kDictionary, plat::ArchiveClass::kMutableDictionary})
    options.allowedClasses.emplace(name);
}
