#pragma once

// One layer of a PSD file: its record (rectangle, four channels, blend key,
// opacity, visibility, name) and its channel data (transparency, red, green,
// blue, each row packed with PackBits). The record is written first with
// placeholder lengths; writing the channel data overwrites them. The layer
// holds a stack layer's pixels, or that layer's cast shadow: normal blend,
// the shadow's opacity, hidden with its caster.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

class KPLayer;
class KPLayerStack;
class oZPSDPackedChannel;
class oZPSDPixelSource;
class oZPSDWriter;

class oZPSDLayer {
 public:
  static constexpr std::uint16_t kChannelCount = 4;
  // Record flags: bit 1 marks a hidden layer.
  static constexpr std::uint8_t kFlagsVisible = 0;
  static constexpr std::uint8_t kFlagsHidden = 2;

  enum class Content { Pixels, CastShadow };

  static std::shared_ptr<oZPSDLayer> layerWithLayerStackAtIndexAndName(std::shared_ptr<KPLayerStack> stack,
                                                                       int index, std::string name);
  static std::shared_ptr<oZPSDLayer> layerWithLayerStackAtIndex(std::shared_ptr<KPLayerStack> stack,
                                                                int index);
  static std::shared_ptr<oZPSDLayer> castShadowWithLayerStackAtIndexAndName(
      std::shared_ptr<KPLayerStack> stack, int index, std::string name);
  // Whether the layer's cast shadow is drawn and so written: it has one, not
  // disabled, with an opacity above 0.
  static bool castsExportedShadow(const KPLayer& layer);
  // Takes the source layer's image size (a placeholder rectangle), opacity,
  // blend mode and hidden flag (for a cast shadow, the shadow's opacity and
  // the normal blend).
  oZPSDLayer(std::shared_ptr<KPLayerStack> stack, int index, std::optional<std::string> name = std::nullopt,
             Content content = Content::Pixels);

  // The record; remembers where its rectangle and channel lengths lie.
  void writeLayerInfoWithWriter(oZPSDWriter& writer);
  // The channel data of the layer drawn at `size`, then the record's
  // rectangle and channel lengths overwritten. False when the pixels cannot
  // be had or the writer failed. `channels` holds the packing buffers, kept
  // by the caller from layer to layer.
  bool writeImageDataWithWriter(oZPSDWriter& writer, oZPSDPixelSource& pixels, plat::Size size,
                                std::vector<oZPSDPackedChannel>& channels);

  // The 4-byte key of a blend mode; "norm" for Normal and unknown modes.
  static const char* keyForBlendMode(int mode);
  // Opacity 0..1 as the record's byte, rounded to the nearest (0.5 gives 128).
  static std::uint8_t opacityByte(float opacity);

  // "Layer" when no name was given.
  std::string name() const { return name_.value_or("Layer"); }
  plat::Size size() const { return {double(right_ - left_), double(bottom_ - top_)}; }
  std::uint16_t numberOfChannels() const { return numberOfChannels_; }
  std::uint32_t top() const { return top_; }
  std::uint32_t left() const { return left_; }
  std::uint32_t bottom() const { return bottom_; }
  std::uint32_t right() const { return right_; }
  int layerIndex() const { return layerIndex_; }
  Content content() const { return content_; }
  int blendMode() const { return blendMode_; }
  float transparency() const { return transparency_; }
  bool hidden() const { return hidden_; }
  bool userPreview() const { return usePreview_; }
  void setUserPreview(bool preview) { usePreview_ = preview; }

 private:
  std::optional<std::string> name_;
  std::uint16_t numberOfChannels_ = kChannelCount;
  std::uint32_t top_ = 0;
  std::uint32_t left_ = 0;
  std::uint32_t bottom_ = 0;
  std::uint32_t right_ = 0;
  std::shared_ptr<KPLayerStack> stack_;
  int layerIndex_ = 0;
  Content content_ = Content::Pixels;
  std::uint64_t layerRectLocation_ = 0;
  std::array<std::uint64_t, kChannelCount> channelDataLengthPos_{};
  bool usePreview_ = false;
  int blendMode_ = 0;
  float transparency_ = 1;
  bool hidden_ = false;
};
