/*
 * Writes one PSD layer in two passes over the same file. The constructor copies what the record
 * needs from the stack layer, so later changes to its opacity, blend mode or visibility do not
 * reach the file. writeLayerInfoWithWriter then puts out the record and remembers the file
 * positions of its rectangle and channel lengths; writeImageDataWithWriter must come after it,
 * with the same writer, because it patches those positions. The pixels themselves are fetched from
 * the pixel source only in that second pass.
 */
#include "io/export/oZPSDLayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPShadowParams.h"
#include "gpu/KPMetalImage.h"
#include "io/export/oZPSDPackedChannel.h"
#include "io/export/oZPSDPixelSource.h"
#include "io/export/oZPSDWriter.h"
#include "platform/foundation/Log.h"

namespace {

// Channel IDs in record order and the pixel byte each one is taken from.
constexpr std::array<std::int16_t, oZPSDLayer::kChannelCount> kChannelIDs{-1, 0, 1, 2};
// Entry i is the pixel byte for kChannelIDs[i], so both arrays must change together: alpha, byte
// 3, comes first to match ID -1.
constexpr std::array<int, oZPSDLayer::kChannelCount> kChannelBytes{3, 0, 1, 2};

// Index mode - 1 holds mode's key. Modes 16 and 17 compute t + d - 1 and
// t + d, which readers know as linear burn and linear dodge.
constexpr std::array<const char*, 17> kBlendKeys{"mul ", "scrn", "over", "dark", "lite", "div ",
                                                 "idiv", "sLit", "hLit", "diff", "smud", "hue ",
                                                 "sat ", "colr", "lum ", "lbrn", "lddg"};

constexpr std::uint8_t kBlendingRange[4] = {0, 0, 255, 255};
// Ten ranges of 4 bytes give the 40 bytes that kSmallestRecordBytes in the length check counts;
// the two must stay equal.
constexpr int kBlendingRangeCount = 10;

}  // namespace

std::shared_ptr<oZPSDLayer> oZPSDLayer::layerWithLayerStackAtIndexAndName(std::shared_ptr<KPLayerStack> stack,
                                                                          int index, std::string name) {
  return std::make_shared<oZPSDLayer>(std::move(stack), index, std::move(name));
}

std::shared_ptr<oZPSDLayer> oZPSDLayer::layerWithLayerStackAtIndex(std::shared_ptr<KPLayerStack> stack,
                                                                   int index) {
  return std::make_shared<oZPSDLayer>(std::move(stack), index);
}

std::shared_ptr<oZPSDLayer> oZPSDLayer::castShadowWithLayerStackAtIndexAndName(
    std::shared_ptr<KPLayerStack> stack, int index, std::string name) {
  return std::make_shared<oZPSDLayer>(std::move(stack), index, std::move(name), Content::CastShadow);
}

bool oZPSDLayer::castsExportedShadow(const KPLayer& layer) {
  const auto& params = layer.shadowParams();
  return params && !params->disabled() && params->alpha() > 0;
}

// An index without a layer, or a shadow asked of a layer that casts none, is only logged: the
// object keeps the default blend mode 0, written as "norm", and opacity 1, and no exception tells
// the caller.
oZPSDLayer::oZPSDLayer(std::shared_ptr<KPLayerStack> stack, int index, std::optional<std::string> name,
                       Content content)
    : name_(std::move(name)), stack_(std::move(stack)), layerIndex_(index), content_(content) {
  const auto layer = stack_ ? stack_->layerAtIndex(index) : nullptr;
  if (!layer) {
    plat::logError("A PSD layer was made for index {}, which the stack does not have", index);
    return;
  }
  if (layer->image()) {
    const plat::Size imageSize = layer->image()->size();
    bottom_ = static_cast<std::uint32_t>(std::max(0.0, imageSize.height));
    right_ = static_cast<std::uint32_t>(std::max(0.0, imageSize.width));
  }
  hidden_ = layer->hidden();
  // This test must come before the shadow's opacity is read below, since shadowParams() may be
  // null.
  if (content_ == Content::CastShadow && !castsExportedShadow(*layer)) {
    plat::logError("A PSD shadow layer was made for layer {}, which casts no shadow", index);
    return;
  }
  blendMode_ = content_ == Content::CastShadow ? oZBlendModeNormal : layer->blendInfo().blendMode;
  // Shadow alpha is scaled from 0..255 to 0..1 here; 128 becomes about 0.502, which opacityByte
  // turns back into 128.
  transparency_ = content_ == Content::CastShadow
                      ? static_cast<float>(layer->shadowParams()->alpha()) / 255.0f
                      : layer->blendInfo().alpha;
}

const char* oZPSDLayer::keyForBlendMode(int mode) {
  // Mode 1 gives "mul " and 17 gives "lddg"; 0 and 18 fall outside the table.
  if (mode < 1 || mode > static_cast<int>(kBlendKeys.size())) return "norm";
  return kBlendKeys[static_cast<std::size_t>(mode - 1)];
}

// The negated comparison also sends NaN to 0, which a test for opacity <= 0 would let through to
// the rounding.
std::uint8_t oZPSDLayer::opacityByte(float opacity) {
  // Out-of-range opacities would wrap around in the byte.
  if (!(opacity > 0)) return 0;
  return static_cast<std::uint8_t>(std::lround(std::min(opacity, 1.0f) * 255.0f));
}

void oZPSDLayer::writeLayerInfoWithWriter(oZPSDWriter& writer) {
  layerRectLocation_ = writer.location();
  writer.writeInt32(top_);
  writer.writeInt32(left_);
  writer.writeInt32(bottom_);
  writer.writeInt32(right_);
  writer.writeInt16(numberOfChannels_);
  for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
    // ID -1 becomes 0xFFFF, the same 16 bits a signed field holds.
    writer.writeInt16(static_cast<std::uint16_t>(kChannelIDs[channel]));
    channelDataLengthPos_[channel] = writer.location();
    writer.writeInt32(0);
  }
  writer.writeCharsLength("8BIM", 4);
  writer.writeCharsLength(keyForBlendMode(blendMode_), 4);
  writer.writeUnsignedChar(opacityByte(transparency_));
  writer.writeUnsignedChar(0);  // clipping
  writer.writeUnsignedChar(hidden_ ? kFlagsHidden : kFlagsVisible);
  writer.writeUnsignedChar(0);  // filler

  const std::uint64_t extraLengthLocation = writer.location();
  writer.writeInt32(0);
  writer.writeInt32(0);  // no layer mask
  writer.writeInt32(kBlendingRangeCount * sizeof(kBlendingRange));
  for (int range = 0; range < kBlendingRangeCount; ++range) writer.writeCharsLength(kBlendingRange, 4);
  if (!writer.writePascalStringWithStringPadding(name(), 4)) {
    // Readers expect the name field; an unwritable name is written empty.
    plat::logWarning("PSD layer name \"{}\" has no Mac OS Roman form; it is written empty", name());
    writer.writePascalStringWithStringPadding("", 4);
  }
  // The 4 bytes of the length field itself do not count. With an empty name padded to 4 bytes, the
  // length is 4 + 4 + 40 + 4 = 52.
  writer.writeInt32AtLocation(static_cast<std::uint32_t>(writer.location() - extraLengthLocation - 4),
                              extraLengthLocation);
}

bool oZPSDLayer::writeImageDataWithWriter(oZPSDWriter& writer, oZPSDPixelSource& pixels, plat::Size size,
                                          std::vector<oZPSDPackedChannel>& channels) {
  std::shared_ptr<oZImage> image;
  if (stack_)
    image = content_ == Content::CastShadow ? pixels.castShadowPixels(*stack_, layerIndex_, size)
                                            : pixels.layerPixels(*stack_, layerIndex_, size);
  if (!image || image->isEmpty()) {
    plat::logError("PSD layer {} ({}) has no pixels to write", layerIndex_, name());
    return false;
  }
  // Kept for the rectangle, because the image is released before the channels are written.
  const int width = image->width();
  const int height = image->height();
  oZPSDPackedChannel::pack(*image, kChannelBytes, channels);
  image.reset();
  for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
    const auto& packed = channels[channel];
    writer.writeInt16(1);  // PackBits
    packed.writeRowLengths(writer);
    packed.writeRows(writer);
    // Compression code, a 2-byte length for each row, then the rows: 100 rows packed into 5000
    // bytes give 2 + 200 + 5000 = 5202.
    const std::uint64_t length = 2 + 2 * packed.rowCount() + packed.packedBytes();
    if (length > std::numeric_limits<std::uint32_t>::max()) {
      plat::logError("PSD layer {} has a channel of {} bytes, too large for the file", layerIndex_, length);
      return false;
    }
    writer.writeInt32AtLocation(static_cast<std::uint32_t>(length), channelDataLengthPos_[channel]);
  }
  // The size drawn replaces the source image's size taken by the constructor, so the rectangle
  // agrees with the rows and width of the channel data.
  top_ = 0;
  left_ = 0;
  bottom_ = static_cast<std::uint32_t>(height);
  right_ = static_cast<std::uint32_t>(width);
  writer.writeInt32AtLocation(top_, layerRectLocation_);
  writer.writeInt32AtLocation(left_, layerRectLocation_ + 4);
  writer.writeInt32AtLocation(bottom_, layerRectLocation_ + 8);
  writer.writeInt32AtLocation(right_, layerRectLocation_ + 12);
  return writer.ok();
}
