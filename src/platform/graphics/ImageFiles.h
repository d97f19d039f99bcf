#pragma once

// Minimal PNG reading and writing for the layer's own needs (screenshots,
// test inspection, icons); the editor's image files go through imageio.

#include <filesystem>
#include <optional>

#include "platform/graphics/Image.h"

namespace plat::graphics {

bool writePng(const Image& image, const std::filesystem::path& path);
std::optional<Image> readPng(const std::filesystem::path& path);

}  // namespace plat::graphics
