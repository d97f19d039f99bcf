/*
 * Reads the archive as a property list, follows the root reference under $top into the $objects
 * array, and copies the root dictionary's entries in order.
 */
#include "support/ArchiveKeys.h"

#include <gtest/gtest.h>

#include "platform/foundation/PropertyList.h"

namespace documenttest {

ArchivedKeys archivedRootKeys(const plat::Value::Data& archive) {
  const auto plist = plat::PropertyList::readData(archive);
  if (!plist) {
    ADD_FAILURE() << "not a property list";
    return {};
  }
  const plat::Value& objects = (*plist)["$objects"];
  const auto rootIndex = static_cast<std::size_t>((*plist)["$top"]["root"]["CF$UID"].asInt(-1));
  const plat::ValueDictionary* root = objects[rootIndex].getDictionary();
  if (!root) {
    ADD_FAILURE() << "no root object";
    return {};
  }
  ArchivedKeys keys;
  for (const auto& [key, value] : *root) {
    if (key == "$class") continue;
    // A CF$UID entry is an index into $objects, resolved one level deep; other values were stored
    // inline.
    const plat::Value* uid = value.find("CF$UID");
    keys.emplace_back(key, uid ? objects[static_cast<std::size_t>(uid->asInt())] : value);
  }
  return keys;
}

}  // namespace documenttest
