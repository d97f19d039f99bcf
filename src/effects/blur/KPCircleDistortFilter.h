#pragma once

// The pass shared by swirl, bump and pinch: one fragment function over the
// layer reading the input moved inside a circle, with the eraser selection at
// texture 2 when one is drawn. The three differ only in their shader and
// their parameter keys.
//
// What it promises:
// - The centre comes from the dictionary's centre keys, else the middle of
//   the input; the amount from the dictionary, else the store.
// - The fragment stage reads the block and the layer's opacity as flat
//   values from the eraser-program base's vertex stage, in the form that
//   declares the block at its exact size (CircleDistortFSBuffer).
// - The radius is in pixels of the input: the dictionary's (as the view
//   publishes it), else the store's fraction times the input's shorter side.
//   It is never below kMinRadiusPixels, so invRadius stays finite.
// - A run that places the layer texel for texel and reads no selection (the
//   applying run) draws the distortion only in row bands hugging the circle
//   and the rest with kUnmovedShader, which writes what the distortion
//   writes outside its circle: the same bytes, without the law's arithmetic
//   on pixels it does not move. Every band is the same canvas quad cut by a
//   scissor rectangle, so each pixel is interpolated as in one whole draw.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "colortools/KPEraserProgramFilter.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/graphics/Geometry.h"

struct CircleDistortFSBuffer {
  float amount;
  float padding;
  float centre[2];
  float radius;
  float invRadius;
};
static_assert(sizeof(CircleDistortFSBuffer) == 24);
static_assert(offsetof(CircleDistortFSBuffer, centre) == 8);
static_assert(offsetof(CircleDistortFSBuffer, radius) == 16);
static_assert(offsetof(CircleDistortFSBuffer, invRadius) == 20);

class KPCircleDistortFilter : public KPEraserProgramFilter {
 public:
  static constexpr float kMinRadiusPixels = 1;

  // The effect's four parameter keys, which are also its store properties.
  struct Keys {
    const char* centreX;
    const char* centreY;
    const char* radius;
    const char* amount;
  };

  bool affectsAlpha() const override { return true; }
  int selectionTextureIndex() const override { return 2; }
  // The effect's program; its variant reads neither the selection nor the
  // kept pixel.
  std::string erasableShader() const override { return mShader; }
  // The program drawn where the circle moves nothing; it reads the input
  // through an unfiltered sampler.
  static constexpr const char* kUnmovedShader = "circle_unmoved_filter_fragment_shader";
  // Rows per band of the split draw, a multiple of kTileColumns.
  static constexpr int kBandRows = 256;
  // The moving draws' columns start and end on multiples of this (llvmpipe's
  // tile side) or at the target's edge, so that no tile is shared by two
  // draws.
  static constexpr uint32_t kTileColumns = 64;

  const Keys& keys() const { return mKeys; }
  // The block for an input of `inputSize` pixels.
  CircleDistortFSBuffer makeBlock(plat::Size inputSize) const;

  // One scissored draw of a split run: the distortion (`moves`) or the
  // unmoved program over `rect` (pixels of the target, from the top-left).
  struct Draw {
    plat::gpu::ScissorRect rect;
    bool moves;
  };
  // The draws covering a `width` x `height` target placed texel for texel
  // under `block`'s circle, each pixel once, the distorting ones first: every
  // pixel whose centre lies within the radius plus a margin of a pixel is in
  // a moving draw. Empty (one whole draw instead) for an empty target or a
  // centre or radius that is not finite.
  static std::vector<Draw> planDraws(int width, int height, const CircleDistortFSBuffer& block);
  // The draws the last run made; empty when it drew the whole quad at once.
  const std::vector<Draw>& lastDraws() const { return mLastDraws; }
  // Whether applying runs split their draws (on unless a caller wants the
  // one whole draw, as the tests comparing the two do).
  void setSplitsDraws(bool splits) { mSplitsDraws = splits; }

 protected:
  KPCircleDistortFilter(std::string shader, Keys keys, std::shared_ptr<KPMetalContext> context);
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string blockStageSuffix() const override { return "_circle"; }

 private:
  // Whether this run can be split, and the unmoved program when it can.
  bool canSplit(const KPFilterProjectorInput& input);
  // Draws all but the last of `draws`, then leaves the last one's program and
  // scissor set for the base pass's draw.
  void encodeSplitDraws(plat::gpu::RenderCommandEncoder& encoder, const std::vector<Draw>& draws);

  std::string mShader;
  Keys mKeys;
  bool mSplitsDraws = true;
  bool mUnmovedFailed = false;
  std::shared_ptr<plat::gpu::RenderPipelineState> mUnmovedPipeline;
  std::shared_ptr<plat::gpu::SamplerState> mUnmovedSampler;
  std::vector<Draw> mLastDraws;
};
