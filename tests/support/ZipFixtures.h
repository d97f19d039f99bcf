#pragma once

// Zip archives built exactly as a test asks, hostile names, links and lying
// headers included, for the tests of everything that unpacks archives.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ZipEntry {
  std::string name;
  std::string contents;
  std::optional<mode_t> unixMode;  // external attributes, when set
};

// False (with a test failure) when the archive could not be written.
bool makeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

// Rewrites the uncompressed size of the only entry in both headers, so the
// archive stays consistent but lies about how much it inflates to.
bool understateZipEntrySize(const std::filesystem::path& path, std::uint32_t size);

}  // namespace testsupport
