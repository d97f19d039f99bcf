#pragma once

#include <cstdint>

// What a library change did to one listed album.
enum class KPAlbumChangeType : uint8_t { noChange = 0, assetsChanged = 1, albumDeleted = 2 };
