#include "io/export/oZPSDLengthCheck.h"

#include <limits>

#include "io/export/oZPSDLayer.h"
#include "platform/foundation/CheckedCast.h"
#include "platform/foundation/Log.h"

namespace {

constexpr std::uint64_t kLargestLength = std::numeric_limits<std::uint32_t>::max();
// PackBits: a run covers at most 128 bytes and takes at least two.
constexpr std::uint64_t kLongestRun = 128;
constexpr std::uint64_t kSmallestRunBytes = 2;
// A layer record with the shortest name: rectangle, channel count, channel
// IDs and lengths, signature, blend key, four flag bytes, extra-data length,
// mask length, blending ranges with their length, and a padded empty name.
constexpr std::uint64_t kSmallestRecordBytes =
    16 + 2 + oZPSDLayer::kChannelCount * 6 + 4 + 4 + 4 + 4 + 4 + 4 + 40 + 4;

std::string overflow(const char* field, std::uint64_t length) {
  return "its " + std::string(field) + " would take at least " + std::to_string(length) +
         " bytes, more than the file format can describe";
}

}  // namespace

std::uint64_t oZPSDLengthCheck::smallestChannelBytes(std::uint64_t width, std::uint64_t height) {
  const std::uint64_t smallestRow = kSmallestRunBytes * ((width + kLongestRun - 1) / kLongestRun);
  return 2 + 2 * height + height * smallestRow;
}

std::string oZPSDLengthCheck::problemWithDocument(plat::Size size, std::size_t layerCount) {
  if (layerCount > kMaxLayerCount)
    return "it has " + std::to_string(layerCount) + " layers; the file holds at most " +
           std::to_string(kMaxLayerCount);
  const auto width = plat::checkedCast<std::uint32_t>(size.width);
  const auto height = plat::checkedCast<std::uint32_t>(size.height);
  if (!width || !height) return "its size is out of range";
  const std::uint64_t channel = smallestChannelBytes(*width, *height);
  if (channel > kLargestLength) return overflow("channel data", channel);
  const std::uint64_t layerInfo =
      2 + layerCount * (kSmallestRecordBytes + oZPSDLayer::kChannelCount * channel);
  if (layerInfo > kLargestLength) return overflow("layer info", layerInfo);
  // The layer info's length field and the global mask's.
  const std::uint64_t section = 4 + layerInfo + 4;
  if (section > kLargestLength) return overflow("layer and mask section", section);
  return {};
}

bool oZPSDLengthCheck::fitsLengthField(std::uint64_t length, const char* field) {
  if (length <= kLargestLength) return true;
  plat::logError("The PSD {} would take {} bytes, more than the file format can describe", field, length);
  return false;
}
