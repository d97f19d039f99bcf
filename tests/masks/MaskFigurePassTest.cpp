// The figure pass run only inside the figure's box, the rest cleared to the
// figure's outside value, gives the bytes of the render over every pixel.

#include <gtest/gtest.h>

#include <string>

#include "gpu/KPMetalImage.h"
#include "masks/KPMaskEllipse.h"
#include "masks/MaskTestImages.h"
#include "masks/oZMaskFigurePass.h"
#include "support/EditorStateTest.h"

namespace {

class MaskFigurePassTest : public EditorStateTest {};

std::vector<uint8_t> bytesOf(const std::shared_ptr<KPMetalImage>& image) {
  const auto pixels = image->getPixelRepresentation();
  return {pixels->pixelArray(),
          pixels->pixelArray() + size_t(image->size().width * image->size().height * 4)};
}

TEST_F(MaskFigurePassTest, BoxedRenderGivesTheFullRendersBytes) {
  struct Figure {
    const char* what;
    KPMaskEllipseUniforms uniforms;
  };
  // Centre, size, turn, aspect, hardness, corner radius; a wide target.
  const std::vector<Figure> figures{
      {"turned and feathered", {{0.45f, 0.55f}, {0.4f, 0.25f}, 0.7f, 1.5f, 0.3f, 0.2f}},
      {"hard, partly off the target", {{0.9f, 0.1f}, {0.5f, 0.6f}, -0.3f, 1.5f, 1.0f, 0.0f}},
      {"a few pixels", {{0.3f, 0.7f}, {0.02f, 0.03f}, 2.0f, 1.5f, 0.5f, 0.5f}},
      {"larger than the target", {{0.5f, 0.5f}, {3.0f, 3.0f}, 0.1f, 1.5f, 0.6f, 0.3f}},
  };
  const plat::Size size{150, 100};
  const auto full = KPMetalImage::createWithSize(size), boxed = KPMetalImage::createWithSize(size);
  oZMaskFigurePass pass("figure pass test");
  int bounded = 0;
  for (const bool isEllipse : {true, false}) {
    for (int type = 0; type < 4; ++type) {
      ASSERT_TRUE(pass.buildWithFunctions("mask_ellipse_vertex_shader",
                                          KPMaskEllipse::fragmentFunctionForType(type, isEllipse)));
      const float outside = type == 1 || type == 3 ? 1.0f : 0.0f;
      for (const auto& figure : figures) {
        const auto box = KPMaskEllipse::figurePixelBox(figure.uniforms, size);
        ASSERT_TRUE(box) << figure.what;
        bounded += box->width < size.width || box->height < size.height;
        // Whatever the target held before must not show through.
        boxed->fillWithColorRedGreenBlueAlphaChannels(0.5, 0.25, 0.75, 0.5, 15);
        pass.renderOnTarget(full, &figure.uniforms, sizeof(figure.uniforms));
        pass.renderOnTargetWithin(boxed, &figure.uniforms, sizeof(figure.uniforms), *box, outside);
        ASSERT_EQ(bytesOf(boxed), bytesOf(full))
            << figure.what << ", type " << type << (isEllipse ? ", ellipse" : ", rectangle");
      }
    }
  }
  EXPECT_GE(bounded, 8) << "most figures give a box smaller than the target";
}

}  // namespace
