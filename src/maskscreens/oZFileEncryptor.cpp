/*
 * Exclusive-ors the head of a file with one byte and writes it back over itself.
 */
#include "maskscreens/oZFileEncryptor.h"

#include <array>
#include <cstdio>
#include <memory>

#include "platform/foundation/CrashReporter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"

namespace {

// Closes the file on every return path; unique_ptr does not call it for a null pointer.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool oZFileEncryptor::encryptFileWithKey(const std::filesystem::path& path, std::int8_t key) {
  plat::CrashReporter::setCustomKey("crash_mask_path", plat::Value(path.string()));
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "r+b"));
  if (!file) {
    plat::CrashReporter::log("Mask install file could not be opened.");
    return false;
  }
  std::array<unsigned char, kScrambledBytes> head{};
  // A short count is normal: a 100-byte file gives 100, and only those bytes are changed and
  // written.
  const std::size_t count = std::fread(head.data(), 1, head.size(), file.get());
  if (std::ferror(file.get())) {
    plat::logError("Cannot read the head of {}", path.string());
    return false;
  }
  // With key 0x5B, 0x50 becomes 0x0B, and a second pass restores 0x50.
  const auto mask = static_cast<unsigned char>(key);
  for (std::size_t i = 0; i < count; ++i) head[i] ^= mask;
  // The stream must be repositioned between reading and writing. The flush brings out buffered
  // write errors here, as the closer drops the result of fclose.
  if (std::fseek(file.get(), 0, SEEK_SET) != 0 || std::fwrite(head.data(), 1, count, file.get()) != count ||
      std::fflush(file.get()) != 0) {
    plat::logError("Cannot write the head of {} back", path.string());
    return false;
  }
  return true;
}
