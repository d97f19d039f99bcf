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
//   values from kVertexShader, which takes the block's first eight floats.
// - The radius is in pixels of the input: the dictionary's (as the view
//   publishes it), else the store's fraction times the input's shorter side.
//   It is never below kMinRadiusPixels, so invRadius stays finite.

#include <cstddef>
#include <memory>
#include <string>

#include "colortools/KPEraserProgramFilter.h"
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
  // The canvas quad's vertex stage that hands the block and the layer's
  // opacity to the fragment stage as flat values, read once per corner.
  static constexpr const char* kVertexShader = "filter_projector_vertex_shader_type1_flat";
  std::string getVertexShader() const override { return kVertexShader; }

  const Keys& keys() const { return mKeys; }
  // The block for an input of `inputSize` pixels.
  CircleDistortFSBuffer makeBlock(plat::Size inputSize) const;

 protected:
  KPCircleDistortFilter(std::string shader, Keys keys, std::shared_ptr<KPMetalContext> context);
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;

 private:
  std::string mShader;
  Keys mKeys;
};
