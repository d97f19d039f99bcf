#pragma once

// The keys of a keyed archive's root object in stored order, with references
// to number and string objects resolved, so tests can check archives key for
// key.

#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

namespace documenttest {

using ArchivedKeys = std::vector<std::pair<std::string, plat::Value>>;

// Empty (plus a test failure) when the bytes are no keyed archive.
ArchivedKeys archivedRootKeys(const plat::Value::Data& archive);

}  // namespace documenttest
