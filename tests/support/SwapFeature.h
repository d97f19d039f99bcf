#pragma once

// A feature for the hosts that run features (the classic Tools page, the
// Kova tool section): a pass that swaps red and blue and records every
// dictionary that reaches it and every canvas render drawn through it, and
// a tool view that records its undo steps and selection-mode calls and can
// stand for a text or shape editor. And the check of the parameter hand-off
// that every host must pass.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/oZAppData.h"
#include "features/oZEditFeature.h"
#include "features/oZFeatureClassRegistry.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPFilterProjector.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ImageView.h"
#include "support/TestFeature.h"
#include "uikit/oZSlider.h"

namespace testsupport {

// Red and blue exchanged, as a run-time program over the projector's vertex stage.
inline const char* kSwapCode = R"(
//! vertex swap_feature_vertex
layout(std430, binding = 0) readonly buffer ProjectorPositions { vec2 positions[]; };
layout(std430, binding = 1) readonly buffer ProjectorCanvasCoords { vec2 canvasCoords[]; };
layout(std430, binding = 2) readonly buffer ProjectorPlacement {
  float aspect;
  float angle;
  vec2 shift;
  vec2 inverseScale;
};
layout(location = 0) out vec2 texCoord;
void main() {
  gl_Position = vec4(positions[gl_VertexID], 0.0, 1.0);
  vec2 unshifted = (canvasCoords[gl_VertexID] + shift) * inverseScale;
  vec2 d = (unshifted - 0.5) * vec2(aspect, 1.0);
  float c = cos(angle);
  float s = sin(angle);
  vec2 turned = vec2(c * d.x - s * d.y, s * d.x + c * d.y);
  texCoord = 0.5 + turned / vec2(aspect, 1.0);
}
//! fragment swap_feature_fragment
layout(binding = 0) uniform sampler2D inputTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  if (any(lessThan(texCoord, vec2(0.0))) || any(greaterThan(texCoord, vec2(1.0)))) {
    fragColor = vec4(0.0);
    return;
  }
  fragColor = texture(inputTexture, texCoord).bgra;
}
)";

struct Received {
  int64_t paramID = 0;
  bool mustRender = false;
  double amount = 0;
  double time = 0;
};

class SwapFilter : public KPFilterProjector {
 public:
  double fps = 60;
  bool mask = false;
  bool alpha = false;
  bool geometry = false;
  bool undoable = true;
  bool maskButton = true;
  std::vector<Received> received;
  // Times of the canvas renders drawn through the filter, with the newest
  // dictionary then.
  std::vector<Received> renders;

  std::optional<std::string> getShaderCode() const override { return std::string(kSwapCode); }
  std::string getVertexShader() const override { return "swap_feature_vertex"; }
  std::string getFragmentShader() const override { return "swap_feature_fragment"; }
  double getFilterFPS() const override { return fps; }
  bool needsMask() const override { return mask; }
  bool affectsAlpha() const override { return alpha; }
  bool appliesOnBaseSizeImage() const override { return geometry; }
  bool supportsUndoRedo() const override { return undoable; }
  bool supportsMask() const override { return maskButton; }
  void runMetalTaskNoDisplay() override {
    const auto params = getParamsCopy();
    if (!params || !params->find("paramID")) return;
    received.push_back(read(*params));
  }

 protected:
  void doRunFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
      const std::shared_ptr<KPMetalImage>& image, const oZBlendInfo& blendInfo, plat::Size baseSize,
      plat::Size viewSize, plat::Point contentOffset, float zoom, const std::shared_ptr<KPMetalImage>& target,
      const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) override {
    if (!applying() && !received.empty()) {
      Received last = received.back();
      last.time = now();
      renders.push_back(last);
    }
    KPFilterProjector::doRunFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
        image, blendInfo, baseSize, viewSize, contentOffset, zoom, target, commandBuffer);
  }

 private:
  static double now() { return plat::RunLoop::main().clock()->now(); }
  static Received read(const plat::Value& params) {
    const plat::Value* must = params.find("mustRender");
    const plat::Value* amount = params.find("clarityAmount");
    return {params.find("paramID")->asInt(), must && must->asBool(), amount ? amount->asDouble() : 0, now()};
  }
};

class RecordingToolView : public testsupport::TestFeatureView {
 public:
  std::vector<std::string> calls;
  bool text = false;
  bool shape = false;
  std::vector<plat::Value> items;

  void undo() override { calls.push_back("undo"); }
  void redo() override { calls.push_back("redo"); }
  void maskToolsWillStart() override { calls.push_back("maskStart"); }
  void maskToolsDone() override { calls.push_back("maskDone"); }
  bool isTextEditor() const override { return text; }
  bool isShapeEditor() const override { return shape; }
  std::vector<plat::Value> getEditedText() const override { return items; }
  std::vector<plat::Value> getEditedShapes() const override { return items; }

 protected:
  explicit RecordingToolView(plat::Rect frame) : TestFeatureView(frame) {}
};

// The record's class names make the swapping pass, the recording view and
// the test panel; `filter` and `view` get the last ones made, each first
// shaped by `configure` or `configureView` when set. The names registered,
// for the caller to remove; the referenced objects must outlive them.
inline std::vector<std::string> standInSwapFeature(
    const oZEditFeature& feature, std::shared_ptr<SwapFilter>& filter,
    std::shared_ptr<RecordingToolView>& view, const std::function<void(SwapFilter&)>& configure,
    const std::function<void(RecordingToolView&)>& configureView) {
  oZFeatureClassRegistry::registerFilter(feature.core(), [&filter, &configure] {
    filter = KPFilterProjector::create<SwapFilter>();
    if (configure) configure(*filter);
    return filter;
  });
  oZFeatureClassRegistry::registerView(feature.view(), [&view, &configureView](plat::Rect frame) {
    view = plat::ui::View::make<RecordingToolView>(frame);
    if (configureView) configureView(*view);
    return view;
  });
  oZFeatureClassRegistry::registerSettings(
      feature.settings(), [] { return plat::ui::ViewController::make<TestFeatureSettings>(); });
  return {feature.core(), feature.view(), feature.settings()};
}

// Drags `slider`'s thumb in 30 steps of 5 ms: every dictionary the view
// published reaches the filter in order, the last one final and rendered;
// renders come at most at the filter's rate (`fps`), the final always.
inline void expectSliderDragReachesFilter(plat::ui::HeadlessDriver& driver, oZSlider& slider,
                                          SwapFilter& filter, const KPToolView& view, double fps) {
  filter.received.clear();
  filter.renders.clear();
  const plat::Point start = driver.centerOfView(*slider.thumbView());
  const int finger = driver.touchDown(start);
  for (int step = 1; step <= 30; ++step) {
    driver.touchMove(finger, {start.x + 3.0 * step, start.y});
    driver.advance(0.005);
  }
  driver.touchUp(finger);
  driver.advance(0.2);

  const auto& got = filter.received;
  ASSERT_GE(got.size(), 3U);
  for (size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i].paramID, got[i - 1].paramID + 1);
  EXPECT_EQ(got.back().paramID, view.lastParamID());
  EXPECT_TRUE(got.back().mustRender);
  for (size_t i = 0; i + 1 < got.size(); ++i) EXPECT_FALSE(got[i].mustRender) << i;
  const auto store = oZAppData::getAppData()->featureSettings();
  EXPECT_FLOAT_EQ(static_cast<float>(got.back().amount), store->clarityAmount());
  EXPECT_GT(store->clarityAmount(), 0.0F);
  EXPECT_FALSE(store->finalChange());

  const auto& renders = filter.renders;
  ASSERT_FALSE(renders.empty());
  EXPECT_LT(renders.size(), got.size());
  EXPECT_EQ(renders.back().paramID, got.back().paramID);
  for (size_t i = 1; i < renders.size(); ++i) {
    if (renders[i].paramID == renders[i - 1].paramID || renders[i].mustRender) continue;
    EXPECT_GE(renders[i].time - renders[i - 1].time, 1.0 / fps - 1e-6) << i;
  }
}

}  // namespace testsupport
