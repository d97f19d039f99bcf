/*
 * Writes zip archives through libzip, and alters the size fields of a finished archive directly in
 * its bytes. Failures are added to the running test as well as returned.
 */
#include "support/ZipFixtures.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileUtils.h"

namespace testsupport {

bool makeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) {
    ADD_FAILURE() << "cannot create " << path;
    return false;
  }
  for (const ZipEntry& entry : entries) {
    // The 0 leaves the buffer with the caller: libzip reads it as late as zip_close, so the
    // entries must outlive that call.
    zip_source_t* source = zip_source_buffer(archive, entry.contents.data(), entry.contents.size(), 0);
    const zip_int64_t index =
        source ? zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      ADD_FAILURE() << "cannot add " << entry.name;
      zip_discard(archive);
      return false;
    }
    if (entry.unixMode) {
      // A Unix mode sits in the upper 16 bits of the attributes: a link's 0120777 becomes
      // 0xA1FF0000.
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(*entry.unixMode) << 16);
    }
  }
  if (zip_close(archive) != 0) {
    ADD_FAILURE() << "cannot write " << path;
    // A failed zip_close leaves the archive open, so it still has to be discarded.
    zip_discard(archive);
    return false;
  }
  return true;
}

bool understateZipEntrySize(const std::filesystem::path& path, std::uint32_t size) {
  std::string bytes = plat::FileUtils::readText(path).value_or("");
  // The size is at byte 22 of the local header and byte 24 of the central one; find stops at the
  // first match.
  for (const auto& [signature, offset] : {std::pair{"PK\x03\x04", 22}, std::pair{"PK\x01\x02", 24}}) {
    const std::size_t at = bytes.find(signature);
    if (at == std::string::npos) {
      ADD_FAILURE() << "no zip header in " << path;
      return false;
    }
    std::memcpy(&bytes[at + static_cast<std::size_t>(offset)], &size, 4);
  }
  return plat::AtomicFile::write(path, bytes);
}

}  // namespace testsupport
