/*
 * Opens font files with FreeType and keeps each face, keyed by path and index, for the thread that
 * asked.
 */
#include "platform/graphics/FreeTypeFaces.h"

#include <map>
#include <memory>
#include <utility>

#include "platform/foundation/Log.h"

namespace plat::graphics::freetype {

namespace {

class ThreadFaces {
 public:
  ThreadFaces() {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
  }
  // Faces go before the library, because FT_Done_FreeType destroys the faces it still owns and a
  // later FT_Done_Face would touch freed memory.
  ~ThreadFaces() {
    for (auto& [key, face] : faces_)
      if (face) FT_Done_Face(face);
    if (library_) FT_Done_FreeType(library_);
  }
  ThreadFaces(const ThreadFaces&) = delete;
  ThreadFaces& operator=(const ThreadFaces&) = delete;

  FT_Face face(const std::filesystem::path& file, int index) {
    auto key = std::make_pair(file.string(), index);
    if (auto it = faces_.find(key); it != faces_.end()) return it->second;
    FT_Face face = nullptr;
    if (!library_ || FT_New_Face(library_, key.first.c_str(), index, &face) != 0) {
      logError("Font: cannot read face {} of {}", index, key.first);
      face = nullptr;
    }
    // Failures are stored as null too, so a bad file is tried and logged once per thread, even if
    // it is replaced later.
    faces_.emplace(std::move(key), face);
    return face;
  }

 private:
  FT_Library library_ = nullptr;
  std::map<std::pair<std::string, int>, FT_Face> faces_;
};

}  // namespace

FT_Face faceFor(const std::filesystem::path& file, int index) {
  thread_local ThreadFaces faces;
  return faces.face(file, index);
}

}  // namespace plat::graphics::freetype
