#pragma once

// Colour tools' passes run alone over small images, as applying runs them,
// with an eraser selection of the test's choosing, and their C++ twins.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "adjust/KPAdjustColorSliderExtension.h"
#include "colortools/KPColorToolMath.h"
#include "features/KPToolSettings.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPFilterProjector.h"
#include "gpu/KPFilterProjectorEnvironment.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/gpu/CommandBuffer.h"
#include "support/AppliedPass.h"
#include "support/EditorStateTest.h"
#include "support/WrittenSession.h"
#include "uikit/oZSegmentedControl.h"
#include "uikit/oZSlider.h"

namespace colourtest {

using testsupport::Rgba;

inline std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

// The selection the passes are handed; none by default.
class SelectionEnvironment : public KPFilterProjectorEnvironment {
 public:
  std::shared_ptr<KPMetalImage> selectionTarget() const override { return selection; }
  std::shared_ptr<KPMetalImage> selection;
};

// Distinct channels everywhere; the lower half half-transparent.
inline Rgba fixturePixel(int x, int y) {
  return {uint8_t(20 * x + 5), uint8_t(30 * y + 10), uint8_t(200 - 15 * x), uint8_t(y < 4 ? 255 : 128)};
}
constexpr int kWidth = 12;
constexpr int kHeight = 8;

// The twin's answer for one pixel at layer fraction (u, v).
using Twin = std::function<colortoolmath::Rgb(const colortoolmath::Rgb&, float u, float v)>;

inline std::vector<Rgba> expectedPixels(const Twin& twin, int width, int height,
                                        const std::function<Rgba(int, int)>& pixel) {
  std::vector<Rgba> out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgba p = pixel(x, y);
      const auto c = twin(colortoolmath::fromBytes(p), (float(x) + 0.5f) / float(width),
                          (float(y) + 0.5f) / float(height));
      out.push_back(colortoolmath::toBytes(c, p[3]));
    }
  return out;
}

// Channels that differ by more than one step.
inline int offByMoreThanOne(const std::vector<Rgba>& actual, const std::vector<Rgba>& expected) {
  if (actual.size() != expected.size()) return -1;
  int off = 0;
  for (size_t i = 0; i < actual.size(); ++i)
    for (size_t c = 0; c < 4; ++c) off += std::abs(int(actual[i][c]) - int(expected[i][c])) > 1;
  return off;
}

// A drag of a panel's slider to `value`, as the slider reports it.
inline void dragSlider(KPToolSettings& panel, float value) {
  auto& slider = *panel.sliderView();
  panel.sliderValueWillChange(slider);
  slider.setValue(value);
  panel.sliderValueChanging(slider, value);
  panel.sliderValueChanged(slider, value);
}

// The same for slider k (red, green, blue) of a raised panel.
inline void dragExtensionSlider(KPAdjustColorSliderExtension& extension, size_t k, float value) {
  auto& slider = *extension.slider(k);
  extension.sliderValueWillChange(slider);
  slider.setValue(value);
  extension.sliderValueChanging(slider, value);
  extension.sliderValueChanged(slider, value);
}

// A dictionary carrying `levels` as "histogramParams".
inline plat::Value levelsParams(const std::vector<double>& levels) {
  plat::Value::Array array;
  for (const double level : levels) array.emplace_back(level);
  plat::Value::Dictionary dictionary;
  dictionary.set("histogramParams", plat::Value(std::move(array)));
  return plat::Value(std::move(dictionary));
}

inline void chooseSegment(KPAdjustColorSliderExtension& extension, int index) {
  extension.segment()->setSelectedSegmentIndex(uint32_t(index));
  extension.segmentControlSegmentSelected(*extension.segment(), index);
}

}  // namespace colourtest

class ColourToolTest : public EditorStateTest {
 protected:
  void TearDown() override {
    KPFilterProjectorEnvironment::setCurrent(nullptr);
    EditorStateTest::TearDown();
  }

  static std::shared_ptr<KPMetalImage> fixture() {
    return testsupport::paintedImage(colourtest::kWidth, colourtest::kHeight, colourtest::fixturePixel);
  }

  // One run of the pass over `input`, as applying runs it, read back. The
  // test's environment is installed for the run: a new editor state installs
  // its own.
  std::vector<colourtest::Rgba> run(KPFilterProjector& pass, const std::shared_ptr<KPMetalImage>& input,
                                    float opacity = 1) {
    KPFilterProjectorEnvironment::setCurrent(environment);
    return testsupport::runAppliedPass(pass, input, opacity);
  }

  std::shared_ptr<colourtest::SelectionEnvironment> environment =
      std::make_shared<colourtest::SelectionEnvironment>();
};
