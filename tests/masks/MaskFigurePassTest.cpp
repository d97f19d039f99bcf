// The figure pass run only in the bands where the figure's function is
// needed, the rest cleared to the figure's outside value and filled with its
// inside value, gives the bytes of the render over every pixel.

#include <gtest/gtest.h>

#include <string>

#include "gpu/KPMetalImage.h"
#include "masks/KPMaskEllipse.h"
#include "masks/MaskTestImages.h"
#include "masks/oZMaskFigureBands.h"
#include "masks/oZMaskFigurePass.h"
#include "support/EditorStateTest.h"

namespace {

class MaskFigurePassTest : public EditorStateTest {};

std::vector<uint8_t> bytesOf(const std::shared_ptr<KPMetalImage>& image) {
  const auto pixels = image->getPixelRepresentation();
  return {pixels->pixelArray(),
          pixels->pixelArray() + size_t(image->size().width * image->size().height * 4)};
}

size_t areaOf(const std::vector<oZMaskFigurePass::PixelBox>& boxes) {
  size_t area = 0;
  for (const auto& box : boxes) area += size_t(box.width) * box.height;
  return area;
}

TEST_F(MaskFigurePassTest, BandedRenderGivesTheFullRendersBytes) {
  struct Figure {
    const char* what;
    KPMaskEllipseUniforms uniforms;
  };
  // Centre, size, turn, aspect (set to the target's), hardness (1 - the
  // feather), corner radius.
  const std::vector<Figure> figures{
      {"turned and feathered", {{0.45f, 0.55f}, {0.4f, 0.25f}, 0.7f, 1, 0.3f, 0.2f}},
      {"hard, partly off the target", {{0.9f, 0.1f}, {0.5f, 0.6f}, -0.3f, 1, 1.0f, 0.0f}},
      {"a few pixels", {{0.3f, 0.7f}, {0.02f, 0.03f}, 2.0f, 1, 0.5f, 0.5f}},
      {"larger than the target", {{0.5f, 0.5f}, {3.0f, 3.0f}, 0.1f, 1, 0.6f, 0.3f}},
      {"hard and turned", {{0.5f, 0.45f}, {0.7f, 0.5f}, 0.4f, 1, 1.0f, 0.25f}},
      {"a small feather, round corners", {{0.55f, 0.5f}, {0.6f, 0.8f}, -1.1f, 1, 0.97f, 1.0f}},
      {"feathered through", {{0.4f, 0.6f}, {0.8f, 0.7f}, 2.6f, 1, 0.0f, 0.6f}},
      {"off the target", {{1.9f, -0.5f}, {0.3f, 0.3f}, 0.0f, 1, 0.5f, 0.0f}},
  };
  oZMaskFigurePass pass("figure pass test");
  size_t computed = 0, constant = 0, pixels = 0;
  for (const plat::Size size : {plat::Size{150, 100}, plat::Size{420, 300}}) {
    const auto full = KPMetalImage::createWithSize(size), banded = KPMetalImage::createWithSize(size);
    for (const bool isEllipse : {true, false}) {
      for (int type = 0; type < 4; ++type) {
        ASSERT_TRUE(pass.buildWithFunctions("mask_ellipse_vertex_shader",
                                            KPMaskEllipse::fragmentFunctionForType(type, isEllipse)));
        for (auto figure : figures) {
          figure.uniforms.aspect = float(size.width / size.height);
          const auto regions =
              oZMaskFigureBands::regions(figure.uniforms, KPMaskEllipse::figureKind(type, isEllipse), size);
          ASSERT_TRUE(regions) << figure.what;
          computed += areaOf(regions->computed);
          constant += areaOf(regions->constant);
          pixels += size_t(size.width * size.height);
          // Whatever the target held before must not show through.
          banded->fillWithColorRedGreenBlueAlphaChannels(0.5, 0.25, 0.75, 0.5, 15);
          pass.renderOnTarget(full, &figure.uniforms, sizeof(figure.uniforms));
          pass.renderOnTargetWithin(banded, &figure.uniforms, sizeof(figure.uniforms), *regions);
          ASSERT_EQ(bytesOf(banded), bytesOf(full))
              << figure.what << ", type " << type << (isEllipse ? ", ellipse" : ", rectangle") << " on "
              << size.width << "x" << size.height;
        }
      }
    }
  }
  // Most pixels are known without the function, and the fill of the known
  // inside is drawn often enough to be checked.
  EXPECT_LT(computed, pixels / 2);
  EXPECT_GT(constant, pixels / 20);
}

}  // namespace
