#pragma once

// The file forms the brush-tip and brush-preset libraries share: PNG images
// of straight RGBA pixels and property-list arrays of UUIDs. Everything read
// here is outside input: a damaged file reads as missing (with a log line),
// and writes are atomic.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Image.h"

class oZImage;

namespace kplibfiles {

// A PNG (or any picture the image reader opens, within its limits) as
// straight RGBA, as stored; null when unreadable or too large.
std::shared_ptr<oZImage> readRgba(const std::filesystem::path& path);
std::optional<plat::graphics::Image> readIcon(const std::filesystem::path& path);
bool writePng(const oZImage& image, const std::filesystem::path& path);
// The image scaled so that its longer side is `side` pixels.
std::shared_ptr<oZImage> fitted(const oZImage& image, int side);

// The UUID strings of a list file, in order; entries that are not UUIDs are
// left out; a missing file, or a root that is not an array, gives none.
std::vector<std::string> readUuidList(const std::filesystem::path& path);
// A name of a file directly in a folder: not empty, no separator, not "."
// or "..".
bool isPlainFileName(std::string_view name);

bool writeUuidList(const std::vector<std::string>& uuids, const std::filesystem::path& path);

}  // namespace kplibfiles
