#pragma once

// The Tools page tests of the colour tools and the stylise effects, with
// what they check alike: after an apply, the layer's pixels against the
// expected ones within one step, then one undo and one redo; at the end, the
// canvas within one step after the session is reopened.

#include <cstring>
#include <memory>
#include <vector>

#include "classic/ToolsPageScreenTest.h"
#include "colortools/ColourToolFixture.h"
#include "support/StackComposite.h"

class AppliedToolsPageTest : public ToolsPageScreenTest {
 protected:
  // `layer`, the current one, shows `want` and no longer `before`; its step
  // undone shows `storedBefore` again, redone what was applied.
  void expectAppliedThenUndoAndRedo(const KPLayer& layer, const std::vector<colourtest::Rgba>& before,
                                    const std::vector<colourtest::Rgba>& want,
                                    const std::vector<colourtest::Rgba>& storedBefore) {
    const auto applied = testsupport::pixelsOf(layer.image());
    EXPECT_EQ(colourtest::offByMoreThanOne(applied, want), 0) << "the expected pixels";
    EXPECT_NE(colourtest::offByMoreThanOne(applied, before), 0) << "the layer changed";
    const auto storedApplied = testsupport::storedPixelsOf(layer);
    page()->undo();
    settle();
    EXPECT_EQ(testsupport::pixelsOf(top()->image()), storedBefore) << "undo";
    page()->redo();
    settle();
    EXPECT_EQ(testsupport::pixelsOf(top()->image()), storedApplied) << "redo";
  }

  // Reopens the session on the Tools page. Within one step: layers that were
  // never reloaded still hold their painted pixels, which the reopen reads
  // back from their JPEG colour files.
  void expectCanvasKeptOverReopen() {
    const auto size = oZAppData::getAppData()->layerStack().baseSize();
    const auto shown = testsupport::screenComposite(oZAppData::getAppData()->layerStack(), size);
    ASSERT_TRUE(shown);
    application.reset();
    reopenLastSession();
    showToolsPage();
    const auto reopened = testsupport::screenComposite(oZAppData::getAppData()->layerStack(), size);
    ASSERT_TRUE(reopened);
    const auto asPixels = [](const oZImage& image) {
      std::vector<colourtest::Rgba> pixels(size_t(image.width() * image.height()));
      std::memcpy(pixels.data(), image.pixelArray(), pixels.size() * 4);
      return pixels;
    };
    EXPECT_EQ(colourtest::offByMoreThanOne(asPixels(*reopened), asPixels(*shown)), 0)
        << "the canvas is unchanged after the reopen";
  }
};
