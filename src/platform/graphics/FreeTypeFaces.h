#pragma once

// FreeType faces for the layer's own sources: one FreeType library and face
// cache per thread, so faces are never shared between threads.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>

namespace plat::graphics::freetype {

// The face of the calling thread's cache (unscaled: sizes are applied by
// callers); null when the file cannot be read as a font. Valid until the
// thread ends.
FT_Face faceFor(const std::filesystem::path& file, int index);

}  // namespace plat::graphics::freetype
