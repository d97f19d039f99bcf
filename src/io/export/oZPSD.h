#pragma once

// A layered Photoshop document (version 1, RGB, 8 bits) made from the layer
// stack: one PSD layer of canvas size for each layer that is not an
// adjustment layer (bottom first, named "Layer0", "Layer1", ...), with its
// opacity, blend key and visibility in the record, and the stack's composite
// as the merged image. A layer's cast shadow is a PSD layer of its own
// directly below it ("Layer1 Shadow"), so that the layers composite to the
// merged image.
//
// What it promises: the file appears whole or not at all. It is written to a
// temporary file beside the target, lengths patched in place, and renamed
// over the target at the end; any failure (a size out of range, pixels that
// cannot be read back, a write error) answers false and leaves no new file.
// Memory stays bounded: one layer's pixels and its packed channels at a
// time, the channels' buffers reused from layer to layer.
//
// The merged image's fourth channel is transparency, which readers honour
// only when the layer count is written negative; they then expect colour
// matted over white, so merged pixels that are not opaque are matted (the
// layers' channels stay straight).
//
// The pixels are in the working space, so the file is tagged with the sRGB
// profile.
//
// Runs on the thread that owns the GPU work (the pixel source waits for it).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "io/export/oZPSDPackedChannel.h"
#include "io/export/oZPSDWriter.h"
#include "platform/graphics/Geometry.h"

class KPLayerStack;
class oZImage;
namespace plat {
class AtomicFileStream;
}
class oZPSDLayer;
class oZPSDPixelSource;

class oZPSD {
 public:
  static constexpr std::uint16_t kChannels = 4;
  static constexpr std::uint16_t kDepth = 8;
  static constexpr std::uint16_t kColorModeRGB = 3;
  static constexpr int kPreviewSide = 1024;
  static constexpr int kMaxSide = 30000;
  static constexpr std::uint16_t kResourceICCProfile = 1039;

  static std::shared_ptr<oZPSD> PSDWithLayeredLayerStack(std::shared_ptr<KPLayerStack> stack);
  // No layers and no stack.
  oZPSD();
  explicit oZPSD(std::shared_ptr<KPLayerStack> stack);
  ~oZPSD();

  const std::vector<std::shared_ptr<oZPSDLayer>>& layers() const { return layers_; }
  // The GPU draws the pixels unless another source is set.
  void setPixelSource(std::shared_ptr<oZPSDPixelSource> source) { pixelSource_ = std::move(source); }

  // Writes the whole file; in preview mode at most 1024 pixels on the longer
  // side. False, with no file made, for a document without layers and on any
  // failure.
  bool writeToURLUsePreviewLayers(const std::filesystem::path& url, bool preview);

  // The same write in steps, for a caller whose thread must keep its loop
  // turning (frames, progress) during a long write. beginWriteToURL checks
  // the document and writes everything before the layers' pixels; each
  // writeNextStep then writes one layer's pixels, and the last one the merged
  // image, and commits the file. Any failure ends the write with no file.
  enum class StepResult { More, Written, Failed };
  bool beginWriteToURL(const std::filesystem::path& url, bool preview);
  StepResult writeNextStep();
  // The share of the steps done, 0 to 1.
  double progress() const;

  // The pieces of a write, on the current writer.
  bool writeHeaderDataWithImageSizeChannelsDepthColorMode(plat::Size size, std::uint16_t channels,
                                                          std::uint16_t depth, std::uint16_t colorMode);
  void writeColorModeSection();
  void writeImageResourceSection();
  void writeLayerRecords();
  bool writeLayerPixels(std::size_t index);
  // The layer section's lengths, then the merged image.
  bool finishLayerSection();
  bool writeGlobalImageDataWithWriter(oZPSDWriter& writer);

 private:
  plat::Size targetSize() const;
  StepResult endWrite(bool written);

  oZPSDWriter writer_;
  std::vector<std::shared_ptr<oZPSDLayer>> layers_;
  std::shared_ptr<KPLayerStack> stack_;
  std::shared_ptr<oZPSDPixelSource> pixelSource_;
  std::vector<oZPSDPackedChannel> packed_;
  std::uint64_t imageHeightLocation_ = 0;
  std::uint64_t sectionStart_ = 0;
  std::uint64_t layerInfoStart_ = 0;
  bool usePreview_ = false;
  // The write in progress: its file and the next layer to write (the
  // merged image once every layer is written).
  std::unique_ptr<plat::AtomicFileStream> file_;
  std::size_t nextLayer_ = 0;
};
