/*
 * Writes a layer stack as a layered PSD file in steps, so a caller can report progress between
 * layers. beginWriteToURL checks the document, opens the stream and writes everything up to the
 * layer records; each writeNextStep call then adds one layer's pixels, and a last one closes the
 * section, adds the merged image and commits. Lengths known only afterwards are written back at
 * remembered locations. A set file_ marks a write in progress, and endWrite clears it on success
 * and failure alike.
 */
#include "io/export/oZPSD.h"

#include <array>
#include <cmath>
#include <string>

#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "io/export/oZPSDLayer.h"
#include "io/export/oZPSDLengthCheck.h"
#include "io/export/oZPSDPackedChannel.h"
#include "io/export/oZPSDStackPixels.h"
#include "platform/foundation/AtomicFileStream.h"
#include "platform/foundation/Log.h"
#include "platform/imageio/ColorProfile.h"

namespace {

// A NaN side fails both comparisons and is refused as well.
bool sideInRange(double side) {
  return side >= 1 && side <= oZPSD::kMaxSide;
}

}  // namespace

std::shared_ptr<oZPSD> oZPSD::PSDWithLayeredLayerStack(std::shared_ptr<KPLayerStack> stack) {
  return std::make_shared<oZPSD>(std::move(stack));
}

oZPSD::oZPSD() : pixelSource_(std::make_shared<oZPSDStackPixels>()) {}

oZPSD::oZPSD(std::shared_ptr<KPLayerStack> stack) : oZPSD() {
  stack_ = std::move(stack);
  if (!stack_) return;
  int counter = 0;
  for (int index = 0; index < stack_->numberOfLayers(); ++index) {
    const auto layer = stack_->layerAtIndex(index);
    if (!layer || layer->isAdjustment()) continue;
    // The counter runs over exported layers while index stays the stack's own: a layer, an
    // adjustment and another layer become "Layer0" and "Layer1", from indices 0 and 2.
    const std::string name = "Layer" + std::to_string(counter++);
    // A shadow is a layer record of its own and goes in before its layer, because PSD lists layers
    // from the bottom up.
    if (oZPSDLayer::castsExportedShadow(*layer))
      layers_.push_back(oZPSDLayer::castShadowWithLayerStackAtIndexAndName(stack_, index, name + " Shadow"));
    layers_.push_back(oZPSDLayer::layerWithLayerStackAtIndexAndName(stack_, index, name));
  }
}

oZPSD::~oZPSD() = default;

plat::Size oZPSD::targetSize() const {
  const plat::Size canvas = stack_->baseSize();
  const plat::Size size =
      usePreview_ ? oZUtility::getMaxSizeForMaxDimArbitrarySize(kPreviewSide, canvas) : canvas;
  // Whole sides are needed for the integer header fields; 1023.7 becomes 1023.
  return {std::floor(size.width), std::floor(size.height)};
}

bool oZPSD::writeToURLUsePreviewLayers(const std::filesystem::path& url, bool preview) {
  if (!beginWriteToURL(url, preview)) return false;
  StepResult result = StepResult::More;
  while (result == StepResult::More) result = writeNextStep();
  return result == StepResult::Written;
}

bool oZPSD::beginWriteToURL(const std::filesystem::path& url, bool preview) {
  if (file_) {
    plat::logError("A PSD write to {} was asked for while another is in progress", url.string());
    return false;
  }
  if (layers_.empty() || !stack_) {
    plat::logError("A PSD file without layers is not written ({})", url.string());
    return false;
  }
  // Set before the length check, since targetSize() depends on it. The check itself comes before
  // the stream is opened, so a refused document touches no file.
  usePreview_ = preview;
  if (const std::string problem = oZPSDLengthCheck::problemWithDocument(targetSize(), layers_.size());
      !problem.empty()) {
    plat::logError("A PSD file of {} layers of {} x {} is not written ({}): {}", layers_.size(),
                   targetSize().width, targetSize().height, url.string(), problem);
    return false;
  }
  file_ = std::make_unique<plat::AtomicFileStream>(url);
  // The comparison is false here; the call is made to clear file_, without which the next write
  // would be refused as still in progress.
  if (file_->failed()) return endWrite(false) == StepResult::Written;
  writer_ = oZPSDWriter(file_.get());
  nextLayer_ = 0;
  if (!writeHeaderDataWithImageSizeChannelsDepthColorMode(targetSize(), kChannels, kDepth, kColorModeRGB))
    return endWrite(false) == StepResult::Written;
  writeColorModeSection();
  writeImageResourceSection();
  writeLayerRecords();
  return true;
}

oZPSD::StepResult oZPSD::writeNextStep() {
  if (!file_) {
    plat::logError("A PSD write step was asked for with no write in progress");
    return StepResult::Failed;
  }
  if (nextLayer_ < layers_.size()) {
    if (!writeLayerPixels(nextLayer_++)) return endWrite(false);
    return StepResult::More;
  }
  // Counts the closing step, the one progress() adds to the number of layers.
  ++nextLayer_;
  // The chain stops at the first failure, so commit() is reached only once all data is written and
  // the writer has finished.
  return endWrite(finishLayerSection() && writer_.finish() && file_->commit());
}

double oZPSD::progress() const {
  if (!file_) return 0;
  // With three layers this gives 0.25 after the first and 0.75 after the third. Once the write has
  // ended it is 0 again, so completion must be read from the step's result.
  return static_cast<double>(nextLayer_) / static_cast<double>(layers_.size() + 1);
}

// The writer is replaced before the stream is destroyed because it was built on the stream's raw
// pointer.
oZPSD::StepResult oZPSD::endWrite(bool written) {
  // The stream's destructor removes its temporary file unless it committed.
  writer_ = oZPSDWriter();
  file_.reset();
  return written ? StepResult::Written : StepResult::Failed;
}

bool oZPSD::writeHeaderDataWithImageSizeChannelsDepthColorMode(plat::Size size, std::uint16_t channels,
                                                               std::uint16_t depth, std::uint16_t colorMode) {
  writer_.writeCharsLength("8BPS", 4);
  writer_.writeInt16(1);
  writer_.skipLength(6);
  if (channels < 1 || channels > 56) {
    plat::logError("Number of channels must be in the range of 1 and 56 - numberOfChannels: {}", channels);
    return false;
  }
  writer_.writeInt16(channels);
  // Remembered because the merged image's real sides are written over these two fields at the end,
  // height first and width four bytes later.
  imageHeightLocation_ = writer_.location();
  if (!sideInRange(size.height)) {
    plat::logError("Image height must be in the range of 1 and 30,000 - imageSize.height: {}", size.height);
    return false;
  }
  writer_.writeInt32(static_cast<std::uint32_t>(size.height));
  if (!sideInRange(size.width)) {
    plat::logError("Image width must be in the range of 1 and 30,000 - imageSize.width: {}", size.width);
    return false;
  }
  writer_.writeInt32(static_cast<std::uint32_t>(size.width));
  if (depth != 1 && depth != 8 && depth != 16 && depth != 32) {
    plat::logError("Bits per channel (depth) must be equal to 1, 8, 16 or 32 - depth {}", depth);
    return false;
  }
  writer_.writeInt16(depth);
  writer_.writeInt16(colorMode);
  return writer_.ok();
}

void oZPSD::writeColorModeSection() {
  // RGB has no colour table, so the section is just its zero length.
  writer_.writeInt32(0);
}

// One resource: the ICC profile (1039) of the working space, sRGB, with an
// empty name; its data is padded to an even length.
void oZPSD::writeImageResourceSection() {
  const auto& profile = plat::imageio::ColorProfile::sRGB().bytes();
  const std::size_t padding = profile.size() % 2;
  // Counts signature, number, empty name, size field, data and padding: a 5-byte profile gives 12
  // + 5 + 1 = 18. The resource's own size field below stays 5, without the padding.
  writer_.writeInt32(static_cast<std::uint32_t>(4 + 2 + 2 + 4 + profile.size() + padding));
  writer_.writeCharsLength("8BIM", 4);
  writer_.writeInt16(kResourceICCProfile);
  writer_.writeInt16(0);
  writer_.writeInt32(static_cast<std::uint32_t>(profile.size()));
  writer_.writeData(profile);
  writer_.skipLength(padding);
}

// Both zeros hold the place of lengths that finishLayerSection fills in. Each start is taken just
// after its length field, so the field lies four bytes before it. Three layers are counted as -3,
// stored as 65533.
void oZPSD::writeLayerRecords() {
  writer_.writeInt32(0);
  sectionStart_ = writer_.location();
  writer_.writeInt32(0);
  layerInfoStart_ = writer_.location();
  // Negative: the merged image's fourth channel is its transparency.
  writer_.writeInt16(static_cast<std::uint16_t>(-static_cast<int>(layers_.size())));
  for (const auto& layer : layers_) {
    layer->setUserPreview(usePreview_);
    layer->writeLayerInfoWithWriter(writer_);
  }
}

bool oZPSD::writeLayerPixels(std::size_t index) {
  const auto& layer = layers_.at(index);
  layer->setUserPreview(usePreview_);
  return layer->writeImageDataWithWriter(writer_, *pixelSource_, targetSize(), packed_);
}

// The order matters: the padding byte belongs to the layer info's length, and both that and the
// mask field belong to the section's. A layer info of 101 bytes is padded to 102, and the section
// is 4 + 102 + 4 = 110. Lengths are held in 64 bits and checked before they are cut to 32.
bool oZPSD::finishLayerSection() {
  // The layer info's length must be even.
  if ((writer_.location() - layerInfoStart_) % 2 != 0) writer_.writeUnsignedChar(0);
  const std::uint64_t layerInfoLength = writer_.location() - layerInfoStart_;
  if (!oZPSDLengthCheck::fitsLengthField(layerInfoLength, "layer info")) return false;
  writer_.writeInt32AtLocation(static_cast<std::uint32_t>(layerInfoLength), layerInfoStart_ - 4);
  writer_.writeInt32(0);  // no global layer mask
  const std::uint64_t sectionLength = writer_.location() - sectionStart_;
  if (!oZPSDLengthCheck::fitsLengthField(sectionLength, "layer and mask section")) return false;
  writer_.writeInt32AtLocation(static_cast<std::uint32_t>(sectionLength), sectionStart_ - 4);
  return writeGlobalImageDataWithWriter(writer_);
}

bool oZPSD::writeGlobalImageDataWithWriter(oZPSDWriter& writer) {
  auto composite = pixelSource_->compositePixels(*stack_, usePreview_);
  if (!composite || composite->isEmpty()) {
    plat::logError("The PSD merged image has no pixels to write");
    return false;
  }
  if (!sideInRange(composite->width()) || !sideInRange(composite->height())) {
    plat::logError("The PSD merged image of {} x {} is out of range", composite->width(),
                   composite->height());
    return false;
  }
  const auto width = static_cast<std::uint32_t>(composite->width());
  const auto height = static_cast<std::uint32_t>(composite->height());
  // Red, green, blue, alpha: all row lengths first, then all rows.
  constexpr std::array<int, 4> kBytes{0, 1, 2, 3};
  oZPSDPackedChannel::pack(*composite, kBytes, packed_, oZPSDPackedChannel::Colour::MattedOverWhite);
  // The packed channels are all that is needed from here, so the image is let go before the rows
  // are written; its sides were read out above for that reason.
  composite.reset();
  writer.writeInt16(1);  // PackBits
  for (const auto& channel : packed_) channel.writeRowLengths(writer);
  for (const auto& channel : packed_) channel.writeRows(writer);
  // The header was written with targetSize(); it must state the sides of the merged image actually
  // stored, or a reader would expect a different number of rows.
  writer.writeInt32AtLocation(height, imageHeightLocation_);
  writer.writeInt32AtLocation(width, imageHeightLocation_ + 4);
  return writer.ok();
}
