// The colour tools from end to end on the classic editor's Tools page over a
// written session: each registered tool opened from its record, its panel
// (or, for Target, the circle) driven, applied as one undo step with a new
// image file and the mask file untouched, the pixels those of the C++ twin;
// undo and redo; the session reopened with the canvas unchanged and a tool
// reopened at its defaults. Then the Target circle's touches and gestures.

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <optional>

#include "adjust/KPAdjustLevelsExtension.h"
#include "adjust/KPAngleRangeView.h"
#include "adjust/KPColorCircleView.h"
#include "colortools/AppliedToolsPageTest.h"
#include "colortools/ColourToolFixture.h"
#include "colortools/KPBalanceExtension.h"
#include "colortools/KPBalanceFilter.h"
#include "colortools/KPChannelMixerExtension.h"
#include "colortools/KPChannelMixerFilter.h"
#include "colortools/KPClarityFilter.h"
#include "colortools/KPColorMapFilter.h"
#include "colortools/KPColorMapSettings.h"
#include "colortools/KPColorRangeExtension.h"
#include "colortools/KPColorRangeFilter.h"
#include "colortools/KPColorTools.h"
#include "colortools/KPColorizeFilter.h"
#include "colortools/KPColorizeSettings.h"
#include "colortools/KPHistogramExtension.h"
#include "colortools/KPHistogramFilter.h"
#include "colortools/KPHistogramSettings.h"
#include "colortools/KPRecoverFilter.h"
#include "colortools/KPTargetedAdjustFilter.h"
#include "colortools/KPTargetedAdjustView.h"
#include "colortools/KPTemperatureFilter.h"
#include "core/KPApplication.h"
#include "core/KPEditorStartupState.h"
#include "document/KPActionHistory.h"
#include "features/KPToolsBottomStrip.h"
#include "features/KPToolsFrontPage.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/FileUtils.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "support/StackComposite.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZSegmentedControl.h"
#include "uikit/oZSlider.h"
#include "uikit/oZTriSliderView.h"
#include "uikit/oZVSlider.h"

namespace {

using colourtest::Rgba;
using colourtest::Twin;
namespace math = colortoolmath;

using colourtest::store;

// The tests below count on this width: the half-transparent edge and the colour stripes are 8
// pixels wide, four to a row, and a wider layer would index past the stripes. From x = 35 the red
// ramp would also pass 255.
constexpr int kLayerWidth = 32;
constexpr int kLayerHeight = 24;

// A ramp in every channel; the left quarter half-transparent.
Rgba layerPixel(int x, int y) {
  // The ramps stay inside a byte over the whole layer: red ends at 15 + 7 * 31 = 232, green at 30
  // + 9 * 23 = 237, and blue falls to 220 - 124 - 69 = 27. A wrap would put a jump into the ramp.
  return {uint8_t(15 + 7 * x), uint8_t(30 + 9 * y), uint8_t(220 - 4 * x - 3 * y), uint8_t(x < 8 ? 128 : 255)};
}

// A layer without a mask path gives nullopt, so comparing two results also holds when there is no
// mask file before or after.
std::optional<std::vector<uint8_t>> fileBytes(const std::optional<std::filesystem::path>& path) {
  return path ? plat::FileUtils::readFile(*path) : std::nullopt;
}

// The current action is counted on top of the undo list, so an applied tool must raise the sum by
// exactly one.
size_t historySteps() {
  const auto history = oZAppData::getAppData()->history();
  return history->undoList().size() + (history->currentAction() ? 1 : 0);
}

// Only row 0 is read, four bytes to a pixel. The result is a copy, so a twin can keep it after the
// panel that owns the ramp has closed.
std::vector<std::array<uint8_t, 4>> rampRow(const oZImage& ramp) {
  std::vector<std::array<uint8_t, 4>> row(size_t(ramp.width()));
  for (int x = 0; x < ramp.width(); ++x) std::copy_n(ramp.getPixelY(x, 0), 4, row[size_t(x)].begin());
  return row;
}

template <class Filter>
std::shared_ptr<Filter> runningFilter() {
  // The cast gives null when no filter runs or when it is of another type. The callers below use
  // the result unchecked, so they must call this between starting a tool and applying or
  // cancelling it.
  return std::dynamic_pointer_cast<Filter>(oZAppData::getAppData()->currentFilter());
}

}  // namespace

// Adds to the tools page fixture what the colour tools need: their registration, a session with a
// painted layer, typed access to the open panel's extension and the Target view, and the circle's
// place and size in points.
class ColourToolsScreenTest : public AppliedToolsPageTest {
 protected:
  void SetUp() override {
    AppliedToolsPageTest::SetUp();
    // The tests start tools by name, so the colour tools must be registered before a session is
    // presented.
    KPColorTools::install();
  }

  // A blue canvas under the ramp layer (current), on the Tools page.
  void presentColourSession(const std::function<Rgba(int, int)>& pixel = layerPixel) {
    // The layer is placed at a scale of 0.6. Lengths measured in layer widths and in canvas widths
    // therefore differ, and a mix-up of the two would show.
    presentToolsSession(
        {{layertest::paintedImage(kLayerWidth, kLayerHeight, pixel), classictest::placement(0.6, 0.2)}});
  }
  template <class Extension>
  std::shared_ptr<Extension> extension() const {
    // Two casts can fail here: the open panel may not be of the extended kind, or its extension
    // may be of another type. Both give null, which the tests assert against.
    const auto base = panel<KPToolSettingsExtendedBase>();
    return base ? std::dynamic_pointer_cast<Extension>(base->getSettings()) : nullptr;
  }
  std::shared_ptr<KPTargetedAdjustView> targetView() const {
    return std::dynamic_pointer_cast<KPTargetedAdjustView>(page()->toolView());
  }
  // The circle's centre in window points.
  plat::Point circleCentre() const {
    // The store holds the centre as fractions of the layer, which are turned into view points and
    // then window points. The store is read on each call, so a test must ask again after a drag.
    // If the first conversion gives no point, the view's origin stands in.
    const auto view = targetView();
    const auto inView = KPDataUIInterface::getDataUIInterface()
                            ->convertCurrentLayerPointToViewPoint(
                                {store()->targetedAdjustCenterX(), store()->targetedAdjustCenterY()})
                            .value_or(plat::Point{});
    return view->convertPointToView(inView, nullptr);
  }
  static double circleRadiusInPoints() {
    // The radius is a fraction of the canvas width on screen: with a canvas 300 points wide, 0.3
    // is 90 points.
    return KPDataUIInterface::getDataUIInterface()->getImageRectOnScreen().size.width *
           store()->targetedAdjustRadius();
  }
  // A one-finger drag through `points`, one move each.
  void dragThrough(const std::vector<plat::Point>& points) {
    // The first point is the touch down, so n points make n - 1 moves. That count decides between
    // a tap and a drag on the Target circle. The list must not be empty.
    const int id = driver->touchDown(points.front());
    for (size_t i = 1; i < points.size(); ++i) driver->touchMove(id, points[i]);
    driver->touchUp(id);
    settle(0.05);
  }
};

// Runs every tool of the table through the same steps: note the layer's state, start, drive, read
// the twin from the running filter, apply, then compare pixels, files and history.
TEST_F(ColourToolsScreenTest, EachToolAppliesItsTwinAsOneStepThatUndoesRedoesAndSurvivesAReopen) {
  presentColourSession();
  ASSERT_TRUE(page());
  struct Tool {
    std::string name;
    // Drives the panel or the canvas while the tool runs.
    std::function<void()> drive;
    // The twin of the values the running filter renders with.
    std::function<Twin()> twin;
    // The applied alpha of a pixel, for the one tool that changes it.
    std::function<std::function<uint8_t(const Rgba&)>()> alpha = nullptr;
  };
  const std::vector<Tool> tools{
      {"Colorize",
       [this] {
         const auto colorize = panel<KPColorizeSettings>();
         ASSERT_TRUE(colorize);
         colorize->colorPickerColorChanged(oZRGBAColor{{30, 200, 90, 255}});
         colourtest::dragSlider(*colorize, 0.8f);
       },
       [] {
         // The block is captured by value, since the twin is evaluated only after the tool has
         // been applied and its filter is no longer the running one.
         const auto block = runningFilter<KPColorizeFilter>()->makeBlock();
         return Twin([block](const math::Rgb& c, float, float) {
           return math::colorize(c, {block.color[0], block.color[1], block.color[2]}, block.amount);
         });
       }},
      {"Temperature",
       [this] {
         // Both categories are moved off the neutral 0.5, to opposite sides, so that neither value
         // can stand in for the other unnoticed.
         const auto temperature = panel<KPToolSettings>();
         temperature->selectCategory(0);
         colourtest::dragSlider(*temperature, 0.15f);
         temperature->selectCategory(1);
         colourtest::dragSlider(*temperature, 0.85f);
       },
       [] {
         const auto block = runningFilter<KPTemperatureFilter>()->makeBlock();
         return Twin([block](const math::Rgb& c, float, float) {
           return math::temperature(c, block.hue, block.saturation, block.lightness, block.strength);
         });
       }},
      {"Balance",
       [this] {
         const auto balance = extension<KPBalanceExtension>();
         ASSERT_TRUE(balance);
         // Edits are made under two segments. The first one has to survive the switch to the
         // second for both to reach the lookup table.
         colourtest::chooseSegment(*balance, 2);
         colourtest::dragExtensionSlider(*balance, 1, 0.9f);
         colourtest::chooseSegment(*balance, 0);
         colourtest::dragExtensionSlider(*balance, 0, 0.2f);
       },
       [] {
         const auto filter = runningFilter<KPBalanceFilter>();
         // The table is rebuilt from the store here, in this order, so the twin does not depend on
         // which frame was rendered last.
         filter->readBalances();
         filter->createLookupImage();
         std::array<Rgba, 256> lookup{};
         for (int i = 0; i < 256; ++i)
           std::copy_n(filter->lookupImage().getPixelY(i, 0), 4, lookup[size_t(i)].begin());
         return Twin([lookup](const math::Rgb& c, float, float) {
           math::Rgb out{};
           // Each channel looks itself up by its own level. A value of 0.5 gives 127.5, which
           // lround takes to entry 128. The input must lie in 0 to 1, or the index leaves the 256
           // entries.
           for (size_t k = 0; k < 3; ++k) out[k] = lookup[size_t(std::lround(c[k] * 255))][k] / 255.0f;
           return out;
         });
       }},
      {"Channel Mixer",
       [this] {
         const auto mixer = extension<KPChannelMixerExtension>();
         ASSERT_TRUE(mixer);
         colourtest::dragExtensionSlider(*mixer, 1, 0.65f);
         colourtest::chooseSegment(*mixer, 2);
         colourtest::dragExtensionSlider(*mixer, 0, 0.6f);
       },
       [] {
         const auto block = runningFilter<KPChannelMixerFilter>()->makeBlock();
         // The weights are copied out of the block's plain array, and the flag byte becomes a
         // bool, any value but 0 counting as grey.
         std::array<float, 9> weights{};
         std::copy_n(block.weights, 9, weights.begin());
         const bool grey = block.grey != 0;
         return Twin([weights, grey](const math::Rgb& c, float, float) {
           return math::channelMix(c, weights, grey);
         });
       }},
      {"Target",
       [this] {
         const plat::Point c = circleCentre();
         std::vector<plat::Point> path;
         // Eleven points make ten moves, more than the seven a tap may have. With fewer the view
         // would take the touch for a tap and switch to canvas mode instead of moving the circle.
         for (int step = 0; step <= 10; ++step) path.push_back({c.x + 2 * step, c.y + step});
         dragThrough(path);
         const auto target = panel<KPToolSettings>();
         target->selectCategory(3);
         colourtest::dragSlider(*target, 0.9f);
         target->selectCategory(4);
         colourtest::dragSlider(*target, 0.3f);
         settle(0.4);
       },
       [] {
         // The block depends on the layer's size through its aspect: 32 by 24 gives 4/3, and 0.75
         // for the inverse.
         const auto b = runningFilter<KPTargetedAdjustFilter>()->makeBlock({kLayerWidth, kLayerHeight});
         // The values are set by position, so their order must follow the struct's members. Of the
         // two aspects only the inverse is passed on.
         const math::TargetedValues values{b.centerX,       b.centerY,    b.innerFraction, b.radius,
                                           b.inverseAspect, b.brightness, b.contrast,      b.exposure,
                                           b.hueAngle,      b.saturation};
         return Twin([values](const math::Rgb& c, float u, float v) {
           return math::targetedAdjust(c, u, v, values);
         });
       }},
      {"Range",
       [this] {
         const auto range = extension<KPColorRangeExtension>();
         ASSERT_TRUE(range);
         auto& dial = *range->angleRangeView();
         dial.setAngle(std::numbers::pi * 0.6);
         // The test calls the callbacks itself after setting the controls: the angle's once, then
         // the slider's changing and changed calls in the order a finger would cause them.
         range->angleChanged(dial, dial.angle());
         auto& saturation = *range->saturationSlider();
         saturation.setValue(0.9f);
         range->sliderValueChanging(saturation, 0.9f);
         range->sliderValueChanged(saturation, 0.9f);
         colourtest::dragSlider(*panel<KPToolSettings>(), 0.7f);
         settle(0.2);
         screenshot("colour_tool_range_dial");
       },
       [] {
         const auto filter = runningFilter<KPColorRangeFilter>();
         const auto lookup = KPColorRangeFilter::lookupFor(KPColorRangeFilter::storeValues());
         // The blurred pixels are taken from the filter itself, so the twin checks the colour step
         // on top of the blur and not the blur. Behind a shared pointer, copies of the lambda
         // share one set of pixels.
         const auto blurred = std::make_shared<std::vector<Rgba>>(testsupport::pixelsOf(filter->blurImage()));
         const int width = int(filter->blurImage()->size().width);
         const int height = int(filter->blurImage()->size().height);
         return Twin([lookup, blurred, width, height](const math::Rgb& c, float u, float v) {
           // Picks the texel that holds u. On a width of 32, u = 0.5 gives column 16, and u = 1
           // would give 32, one past the end, which min brings back to 31.
           const int x = std::min(int(u * float(width)), width - 1);
           const int y = std::min(int(v * float(height)), height - 1);
           return math::colorRange(c, math::fromBytes((*blurred)[size_t(y * width + x)]), lookup);
         });
       }},
      {"Histogram",
       [this] {
         const auto levels = extension<KPHistogramExtension>();
         ASSERT_TRUE(levels);
         const auto histogram = panel<KPHistogramSettings>();
         histogram->segmentControlSegmentSelected(*histogram->channelSegment(), 1);
         // The knobs are placed first and then one of them is reported as moved, with the value it
         // already has. Channel 1 uses the slider with three knobs and channel 0 the one with two,
         // so both kinds feed the same map.
         KPAdjustLevelsExtension::placeKnobs(*levels->trisliderView(), 0.15f, 0.3f, 0.85f, true);
         levels->sliderMovedKnobAtPosition(*levels->trisliderView(), 0, 0.15f);
         histogram->segmentControlSegmentSelected(*histogram->channelSegment(), 0);
         KPAdjustLevelsExtension::placeKnobs(*levels->bisliderView(), 0.1f, 0, 0.9f, false);
         levels->sliderMovedKnobAtPosition(*levels->bisliderView(), 2, 0.9f);
         settle(0.2);
         screenshot("colour_tool_histogram_master");
       },
       [] {
         const auto filter = runningFilter<KPHistogramFilter>();
         // Builds the map from the present levels before its 256 entries are copied, so the twin
         // does not rest on an earlier frame's map.
         filter->createMapImage();
         math::Lookup map{};
         for (int i = 0; i < 256; ++i)
           std::copy_n(filter->mapImage().getPixelY(i, 0), 4, map[size_t(i)].begin());
         return Twin([map](const math::Rgb& c, float, float) { return math::histogramMap(c, map); });
       }},
      {"Clarity",
       [this] {
         const auto clarity = panel<KPToolSettings>();
         // Each of the three categories gets its own value, two high and one low, so that a swap
         // between them would change the pixels.
         clarity->selectCategory(0);
         colourtest::dragSlider(*clarity, 0.9f);
         clarity->selectCategory(1);
         colourtest::dragSlider(*clarity, 0.1f);
         clarity->selectCategory(2);
         colourtest::dragSlider(*clarity, 0.8f);
         settle(0.2);
         screenshot("colour_tool_clarity_vibrance");
       },
       [] {
         const auto filter = runningFilter<KPClarityFilter>();
         const auto block = filter->makeBlock();
         // The two empty members are filled from the filter's histogram image just below: the
         // curves from all four bytes of row 0, the centre weights from the first byte of row 1.
         math::ClarityValues values{{}, {}, block.vibrance, block.amount};
         for (int i = 0; i < 256; ++i) {
           std::copy_n(filter->histogramImage().getPixelY(i, 0), 4, values.curves[size_t(i)].begin());
           values.centreWeight[size_t(i)] = filter->histogramImage().getPixelY(i, 1)[0];
         }
         const auto bands = std::make_shared<std::vector<Rgba>>(testsupport::pixelsOf(filter->blurTarget()));
         const int width = int(filter->blurTarget()->size().width);
         const int height = int(filter->blurTarget()->size().height);
         return Twin([values, bands, width, height](const math::Rgb& c, float u, float v) {
           const int x = std::min(int(u * float(width)), width - 1);
           const int y = std::min(int(v * float(height)), height - 1);
           // The four bytes of this pixel are not a colour here: each is passed to the twin as a
           // share from 0 to 1, the fourth included.
           const Rgba share = (*bands)[size_t(y * width + x)];
           return math::clarity(
               c, {share[0] / 255.0f, share[1] / 255.0f, share[2] / 255.0f, share[3] / 255.0f}, values);
         });
       }},
      {"Recover",
       [this] {
         const auto recover = panel<KPToolSettings>();
         recover->selectCategory(0);
         colourtest::dragSlider(*recover, 0.8f);
         recover->selectCategory(1);
         colourtest::dragSlider(*recover, 0.6f);
         recover->selectCategory(2);
         colourtest::dragSlider(*recover, 0.4f);
         settle(0.2);
         screenshot("colour_tool_recover_details");
       },
       [] {
         const auto filter = runningFilter<KPRecoverFilter>();
         const auto block = filter->makeBlock();
         math::RecoverValues values{{}, block.shadow3, block.highlight3, block.details};
         for (int i = 0; i < 256; ++i)
           std::copy_n(filter->lookupTable().getPixelY(i, 0), 4, values.lookup[size_t(i)].begin());
         const oZImage& blurred = filter->blurredImage24Bit();
         std::vector<Rgba> pixels(size_t(blurred.width() * blurred.height()));
         // Copies the image in one go, which needs four bytes to a pixel and rows without gaps
         // between them. A vector of Rgba has that same layout.
         std::memcpy(pixels.data(), blurred.pixelArray(), pixels.size() * 4);
         const int width = blurred.width(), height = blurred.height();
         return Twin([values, pixels, width, height](const math::Rgb& c, float u, float v) {
           const int x = std::min(int(u * float(width)), width - 1);
           const int y = std::min(int(v * float(height)), height - 1);
           const Rgba at = pixels[size_t(y * width + x)];
           // Only two bytes of the blurred pixel are used, the fourth and then the third. Swapping
           // the arguments would still compile.
           return math::recover(c, at[3] / 255.0f, at[2] / 255.0f, values);
         });
       }},
      {"Color Map",
       [this] {
         const auto map = panel<KPColorMapSettings>();
         ASSERT_TRUE(map);
         map->selectCategory(3);
         const auto strip = map->presetCollectionView();
         // The preset is chosen through the strip's delegate, as a touch on the fourth item would
         // do. One point is recoloured afterwards, so the ramp under test is a preset with an edit
         // on top.
         strip->delegate()->collectionViewDidSelectItemAtIndexPath(
             *strip, plat::ui::IndexPath::forItemInSection(3, 0));
         map->selectCategory(0);
         map->editColorForPoint({0, 0});
         // An alpha of 96 out of 255 makes part of the ramp see-through. That gives the alpha
         // factor something to change, which an opaque ramp would not.
         map->colorPickerColorChanged(oZRGBAColor{{240, 40, 20, 96}});
         map->colorPickerClosed();
         map->selectCategory(1);
         colourtest::dragSlider(*map, 0.8f);
         settle(0.3);
         screenshot("colour_tool_color_map");
       },
       [this] {
         // The ramp is read from the open panel, so this too has to run before the tool is
         // applied.
         const auto row = rampRow(*panel<KPColorMapSettings>()->image());
         const auto block = runningFilter<KPColorMapFilter>()->makeBlock();
         return Twin([row, block](const math::Rgb& c, float, float) {
           return math::colorMap(c, row, block.amount, block.levelOffset).color;
         });
       },
       [this] {
         const auto row = rampRow(*panel<KPColorMapSettings>()->image());
         const auto block = runningFilter<KPColorMapFilter>()->makeBlock();
         return std::function<uint8_t(const Rgba&)>([row, block](const Rgba& p) {
           const auto mapped = math::colorMap(math::fromBytes(p), row, block.amount, block.levelOffset);
           // The applied alpha is the pixel's own alpha scaled by the factor: with a factor of
           // 0.5, 128 becomes 64, and 255 gives 127.5, rounded to 128.
           return uint8_t(std::lround(p[3] * mapped.alphaFactor));
         });
       }},
  };
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.name);
    const auto layer = top();
    ASSERT_TRUE(layer);
    // All that the checks compare with is read anew for each tool and before it starts. The layer
    // may carry the marks of earlier tools, and its image path changes when a tool is applied.
    const auto before = testsupport::pixelsOf(layer->image());
    const auto storedBefore = testsupport::storedPixelsOf(*layer);
    const auto oldImageFile = layer->getImagePathForWrite();
    const auto maskBefore = fileBytes(layer->getMaskPathForRead());
    const size_t steps = historySteps();
    ASSERT_TRUE(startTool(tool.name));
    screenshot("colour_tool_" + tool.name);
    tool.drive();
    settle(0.2);
    // The twin and the alpha function are built after the drive, when the values are final, but
    // before apply, which ends the tool. From here on both work on their own copies.
    const Twin twin = tool.twin();
    const auto alpha = tool.alpha ? tool.alpha() : nullptr;
    apply();
    ASSERT_FALSE(page()->isRunning());
    EXPECT_EQ(historySteps(), steps + 1) << "one undo step";
    EXPECT_NE(layer->getImagePathForWrite(), oldImageFile) << "a new image file";
    // The mask file has to change for the one tool that alters alpha and stay the same byte for
    // byte for the other nine.
    if (alpha) {
      EXPECT_NE(fileBytes(layer->getMaskPathForRead()), maskBefore) << "the mask file rewritten";
    } else {
      EXPECT_EQ(fileBytes(layer->getMaskPathForRead()), maskBefore) << "the mask file untouched";
    }
    auto want = colourtest::expectedPixels(twin, kLayerWidth, kLayerHeight,
                                           [&](int x, int y) { return before[size_t(y * kLayerWidth + x)]; });
    // The twin yields colours only. For a tool with its own alpha, the expected alpha is worked
    // out from the pixel as it was before the tool.
    if (alpha)
      for (size_t i = 0; i < want.size(); ++i) want[i][3] = alpha(before[i]);
    expectAppliedThenUndoAndRedo(*layer, before, want, storedBefore);
  }

  // A fatal failure inside a helper returns only from the helper. The macro ends the test as well,
  // so the tool below is not started on a session that failed to reopen.
  ASSERT_NO_FATAL_FAILURE(expectCanvasKeptOverReopen());

  // The loop applied this tool at 0.15 and 0.85, so reading 0.5 now shows that those values were
  // not carried over.
  ASSERT_TRUE(startTool("Temperature"));
  EXPECT_FLOAT_EQ(store()->temperatureTemperature(), 0.5f);
  EXPECT_FLOAT_EQ(panel<KPToolSettings>()->sliderView()->value(), 0.5f)
      << "a reopened tool starts at its defaults";
  page()->toolbarCancel();
  settle();
}

// ---- The Target circle

TEST_F(ColourToolsScreenTest, TheTargetCircleMovesResizesAndATapTogglesCanvasMode) {
  // The steps build on each other: the circle is moved, shrunk to nothing, probed at that size,
  // and then used for the taps. Each step asks for the centre again, because the one before may
  // have moved it.
  presentColourSession();
  ASSERT_TRUE(startTool("Target"));
  const auto view = targetView();
  ASSERT_TRUE(view);
  screenshot("colour_target_circle");
  EXPECT_FLOAT_EQ(store()->targetedAdjustRadius(), 0.3f) << "every opening starts at 0.3";

  // A drag of 10 moves from inside the rim moves the circle and is no tap.
  const plat::Point c = circleCentre();
  const float x0 = store()->targetedAdjustCenterX();
  std::vector<plat::Point> path;
  // Ten moves of 3 points each take the finger 30 points to the right, and ten is above the tap
  // limit of seven.
  for (int step = 0; step <= 10; ++step) path.push_back({c.x + 3 * step, c.y});
  dragThrough(path);
  EXPECT_GT(store()->targetedAdjustCenterX(), x0);
  EXPECT_FALSE(view->canvasMode());

  // From beyond the rim to the centre: the radius stops at 0.
  const plat::Point moved = circleCentre();
  // The rim is measured before the drag, which changes the radius it is computed from.
  const double rim = circleRadiusInPoints();
  path.clear();
  // The finger starts 10 points outside the rim and reaches the centre at step 12. It travels rim
  // + 10 points inwards, 10 more than the radius has, so without a stop the radius would end below
  // 0.
  for (int step = 0; step <= 12; ++step) path.push_back({moved.x + (rim + 10) * (12 - step) / 12, moved.y});
  dragThrough(path);
  EXPECT_EQ(store()->targetedAdjustRadius(), 0) << "never negative";

  // With the circle that small, a touch 10 points from the centre still moves it.
  const plat::Point small = circleCentre();
  // At radius 0 the rim and the centre coincide, so the view needs a least distance inside which a
  // touch still means a move. The two probes place that limit between 10 and 20 points.
  EXPECT_EQ(view->getActionAtPoint(view->convertPointFromView({small.x + 10, small.y}, nullptr)),
            KPTargetedAdjustView::kMove);
  EXPECT_EQ(view->getActionAtPoint(view->convertPointFromView({small.x + 20, small.y}, nullptr)),
            KPTargetedAdjustView::kResize);

  // A tap (7 moves at most) switches canvas mode on; in it a drag moves nothing;
  // the next tap switches it off.
  store()->setTargetedAdjustRadius(0.3f);
  const plat::Point here = circleCentre();
  // Eight equal points are one touch down and seven moves, the most that still counts as a tap.
  path.assign(8, here);
  dragThrough(path);
  EXPECT_TRUE(view->canvasMode());
  screenshot("colour_target_canvas_mode");
  const float xBefore = store()->targetedAdjustCenterX();
  const auto centreNow = circleCentre();
  path.clear();
  // This drag has ten moves, so it is not a tap either. Canvas mode must still be on after it, or
  // the tap that follows would switch it on and not off.
  for (int step = 0; step <= 10; ++step) path.push_back({centreNow.x + 3 * step, centreNow.y});
  const int id = driver->touchDown(path.front());
  for (size_t i = 1; i < path.size(); ++i) driver->touchMove(id, path[i]);
  driver->touchUp(id);
  settle(0.05);
  EXPECT_FLOAT_EQ(store()->targetedAdjustCenterX(), xBefore) << "canvas mode moves nothing";
  driver->tap(centreNow);
  settle(0.05);
  EXPECT_FALSE(view->canvasMode());
  screenshot("colour_target_circle_back");
  page()->toolbarCancel();
  settle();
}

// The updating flag of the dictionaries: 1 while a gesture runs, 0 once it
// ended, was cancelled or failed; a pinch scales the radius by its change.
TEST_F(ColourToolsScreenTest, TargetGesturesCountDownWhenEndedCancelledOrFailed) {
  presentColourSession();
  ASSERT_TRUE(startTool("Target"));
  const auto view = targetView();
  ASSERT_TRUE(view);
  // Empties the view's queue and keeps the flag of the last dictionary that carries one. Each call
  // therefore sees only what was published since the call before, and -1 means that no flag was
  // found.
  const auto lastFlag = [&] {
    double flag = -1;
    while (const auto params = view->popParams())
      if (const auto* value = params->find("targetedAdjustUpdatingTarget")) flag = value->asDouble();
    return flag;
  };
  // The recognizers are driven by hand: a state is applied and then the view's handler is called
  // with the recognizer, so no touches are needed to reach the cancelled and failed states.
  const auto pinch = view->pinchRecognizer();
  const auto pan = view->panRecognizer();
  ASSERT_TRUE(pinch && pan);

  // The view's own clock, a frame on between steps, so that no step is throttled.
  const auto clock = std::make_shared<plat::VirtualClock>(100);
  view->setClock(clock);
  store()->setTargetedAdjustRadius(0.2f);
  pinch->applyState(plat::ui::GestureState::Began);
  // The scale of 1 at the start is the base from which the next change is measured.
  pinch->setScale(1);
  view->scale(*pinch);
  // 0.02 seconds is a little more than one frame at 60 a second, which lasts about 0.0167.
  clock->advance(0.02);
  pinch->applyState(plat::ui::GestureState::Changed);
  pinch->setScale(1.5);
  view->scale(*pinch);
  // The scale went from 1 to 1.5, so the radius of 0.2 becomes 0.2 * 1.5 = 0.3.
  EXPECT_FLOAT_EQ(store()->targetedAdjustRadius(), 0.3f);
  EXPECT_EQ(lastFlag(), 1);
  pinch->applyState(plat::ui::GestureState::Ended);
  view->scale(*pinch);
  EXPECT_EQ(view->gestureCount(), 0);

  // Pinch and pan share one count. If one of the three ends were not counted down, the count would
  // stay above 0 and the following checks would fail too.
  for (const auto end :
       {plat::ui::GestureState::Ended, plat::ui::GestureState::Cancelled, plat::ui::GestureState::Failed}) {
    SCOPED_TRACE(int(end));
    pinch->applyState(plat::ui::GestureState::Began);
    view->scale(*pinch);
    pinch->applyState(end);
    view->scale(*pinch);
    EXPECT_EQ(view->gestureCount(), 0);
    EXPECT_EQ(lastFlag(), 0);

    pan->applyState(plat::ui::GestureState::Began);
    view->move(*pan);
    EXPECT_EQ(view->gestureCount(), 1);
    pan->applyState(end);
    view->move(*pan);
    EXPECT_EQ(view->gestureCount(), 0);
    // The pan's last flag is checked on a dictionary published by hand, with the final change
    // marked first. If nothing new were in the queue, lastFlag would give -1 and not 0.
    store()->setFinalChange(true);
    view->publishParams();
    EXPECT_EQ(lastFlag(), 0);
  }

  // A two-finger pan moves the circle by the pan's change.
  const float x0 = store()->targetedAdjustCenterX();
  pan->applyState(plat::ui::GestureState::Began);
  // The translation is set before the handler reads it. Zero at the start is the base, and the 30
  // points set below are then the change.
  pan->setTranslationInView({0, 0}, view.get());
  view->move(*pan);
  pan->applyState(plat::ui::GestureState::Changed);
  pan->setTranslationInView({30, 0}, view.get());
  view->move(*pan);
  EXPECT_GT(store()->targetedAdjustCenterX(), x0);
  pan->applyState(plat::ui::GestureState::Ended);
  view->move(*pan);
  page()->toolbarCancel();
  settle();
}

// The view draws the radius in widths of the canvas; the pass measures it in
// widths of the layer. On a layer smaller or larger than the canvas both
// must put the rim at the same place on screen.
TEST_F(ColourToolsScreenTest, TheTargetRadiusMeetsTheSameRimOnLayersSmallerAndLargerThanTheCanvas) {
  presentColourSession();
  for (const double scale : {0.5, 1.6}) {
    SCOPED_TRACE(scale);
    // The layer gets its new scale before the tool starts, so the view and the filter both open on
    // the same placement.
    top()->setBlendInfo(classictest::placement(scale, 0.1));
    settle();
    ASSERT_TRUE(startTool("Target"));
    store()->setTargetedAdjustRadius(0.25f);
    const auto ui = KPDataUIInterface::getDataUIInterface();
    // The layer's width on screen is the distance between the middles of its left and right edges.
    // Taking hypot of both differences keeps it right for a layer that is turned.
    const auto left = ui->convertCurrentLayerPointToViewPoint({0, 0.5});
    const auto right = ui->convertCurrentLayerPointToViewPoint({1, 0.5});
    ASSERT_TRUE(left && right);
    const double layerWidthOnScreen = std::hypot(right->x - left->x, right->y - left->y);
    const auto block = runningFilter<KPTargetedAdjustFilter>()->makeBlock({kLayerWidth, kLayerHeight});
    EXPECT_NEAR(block.radius * layerWidthOnScreen, circleRadiusInPoints(), 1e-3 * circleRadiusInPoints());
    // A quarter of the canvas width is 0.25 / 0.5 = 0.5 widths of the half-size layer, and 0.25 /
    // 1.6 = 0.15625 widths of the larger one.
    EXPECT_NEAR(block.radius, 0.25 / scale, 1e-6);
    page()->toolbarCancel();
    settle();
  }
}

// The hue the ring shows under the dial is the hue the lookup selects: the
// dial turned onto the ring's cyan changes the cyan stripe and nothing else.
TEST_F(ColourToolsScreenTest, TheDialOnTheRingsCyanChangesOnlyCyan) {
  // Red, green, cyan and blue, each 8 pixels wide. Cyan stands between green and blue, the
  // neighbours in hue that a selection placed wrongly would reach first.
  const std::array<Rgba, 4> stripes{
      {{220, 30, 30, 255}, {30, 200, 40, 255}, {20, 200, 210, 255}, {30, 40, 220, 255}}};
  presentColourSession([&](int x, int) { return stripes[size_t(x / 8)]; });
  ASSERT_TRUE(startTool("Range"));
  const auto range = extension<KPColorRangeExtension>();
  ASSERT_TRUE(range);
  // The ring's cyan: the fraction of the turn whose ring colour is nearest (0, 1, 1).
  float cyan = 0;
  // Starts above any distance that can occur: with channels from 0 to 1 the squared distance to
  // cyan is at most 3.
  double nearest = 10;
  for (int k = 0; k < KPColorCircleView::kSegments; ++k) {
    const float t = float(k) / KPColorCircleView::kSegments;
    const auto c = KPColorCircleView::hueColor(t);
    const double d = c.red * c.red + (1 - c.green) * (1 - c.green) + (1 - c.blue) * (1 - c.blue);
    if (d < nearest) {
      nearest = d;
      cyan = t;
    }
  }
  const auto& dial = range->angleRangeView();
  const plat::Size side = dial->bounds().size;
  // 0.4 of the shorter side puts the touch a little inside the dial's edge. A fraction of 0.5
  // gives the angle pi, to the left of the centre.
  const double radius = std::min(side.width, side.height) * 0.4;
  const double angle = 2 * std::numbers::pi * double(cyan);
  const plat::Point onRing = dial->convertPointToView(
      {side.width / 2 + radius * std::cos(angle), side.height / 2 + radius * std::sin(angle)}, nullptr);
  // Straight to the dial's touch handlers.
  auto touch = std::make_shared<plat::ui::Touch>(plat::Point{onRing.x + 2, onRing.y + 2}, driver->now());
  const plat::ui::Event event(driver->now(), {touch});
  dial->touchesBeganWithEvent({touch}, event);
  touch->update(plat::ui::TouchPhase::Moved, onRing, driver->now());
  dial->touchesMovedWithEvent({touch}, event);
  touch->update(plat::ui::TouchPhase::Ended, onRing, driver->now());
  dial->touchesEndedWithEvent({touch}, event);
  settle(0.1);
  // The store keeps the angle as a fraction of a turn, so 0.01 allows 3.6 degrees of error.
  EXPECT_NEAR(store()->selectiveColorAngle(), double(cyan), 0.01);
  auto& intensity = *range->intensitySlider();
  intensity.setValue(0.1f);
  range->sliderValueChanging(intensity, 0.1f);
  range->sliderValueChanged(intensity, 0.1f);
  settle(0.2);
  screenshot("colour_range_cyan");
  // Read before apply, since this is the picture the applied one is compared with, pixel by pixel.
  const auto before = testsupport::pixelsOf(top()->image());
  apply();
  const auto after = testsupport::pixelsOf(top()->image());
  for (int y = 0; y < kLayerHeight; ++y)
    for (int x = 0; x < kLayerWidth; ++x) {
      const size_t i = size_t(y * kLayerWidth + x);
      if (x / 8 == 2) {
        // The blue of the cyan stripe has to fall by more than 40, from 210 to below 170. The sum
        // is done in int, so it cannot wrap as a byte would.
        ASSERT_LT(after[i][2] + 40, before[i][2]) << x << "," << y << ": cyan darkened";
      } else {
        // All four bytes must match exactly, with no tolerance, so even a slight spill of the
        // selection into another hue fails here.
        ASSERT_EQ(after[i], before[i]) << x << "," << y << ": other hues untouched";
      }
    }
}

// Auto level works from the layer's image once per panel: a second press
// gives the same levels even after the layer changed.
TEST_F(ColourToolsScreenTest, AutoLevelReusesItsFirstAnalysis) {
  presentColourSession();
  ASSERT_TRUE(startTool("Histogram"));
  const auto levels = extension<KPHistogramExtension>();
  ASSERT_TRUE(levels);
  levels->autoLevel();
  // Taken as a copy, because the parameters are overwritten below and compared with this first
  // result at the end.
  const auto first = std::vector<float>(store()->histogramParams().begin(), store()->histogramParams().end());
  EXPECT_EQ(first[0], 0);
  EXPECT_EQ(first[1], 0.5f);
  EXPECT_EQ(first[2], 1);
  // From index 12 the values come in pairs, four of them up to index 19, and auto level leaves
  // each at the full range from 0 to 1.
  for (size_t k = 12; k < 20; k += 2) EXPECT_EQ((std::pair{first[k], first[k + 1]}), (std::pair{0.0f, 1.0f}));
  EXPECT_GT(first[3], 0) << "red clipped at its darkest levels";
  // Red's three values start at index 3, and the middle one must lie halfway between its ends.
  EXPECT_FLOAT_EQ(first[4], (first[3] + first[5]) * 0.5f);
  EXPECT_TRUE(store()->finalChange());
  screenshot("colour_histogram_auto_level");
  top()->image()->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 1, 0xF);
  // Without this reset the final comparison would also hold if the second press did nothing. With
  // the layer now painted black, a new analysis would not give the old levels either.
  store()->histogramParams()[3] = 0;
  levels->autoLevel();
  EXPECT_EQ(std::vector<float>(store()->histogramParams().begin(), store()->histogramParams().end()), first);
  page()->toolbarCancel();
  settle();
}

TEST_F(ColourToolsScreenTest, TheColourRangeDialTurnsUnderADrag) {
  presentColourSession([](int x, int) { return Rgba{uint8_t(8 * x), 120, 200, 255}; });
  ASSERT_TRUE(startTool("Range"));
  const auto range = extension<KPColorRangeExtension>();
  ASSERT_TRUE(range);
  // The drag goes through the window and not straight to the dial, so the freeze of the panel's
  // entrance has to be over before the first touch.
  settle(0.5);
  ASSERT_FALSE(oZAppCoverView::isUIFrozen());
  const auto& dial = range->angleRangeView();
  const plat::Size side = dial->bounds().size;
  const double radius = std::min(side.width, side.height) * 0.4;
  const auto onRing = [&](double angle) {
    return dial->convertPointToView(
        {side.width / 2 + radius * std::cos(angle), side.height / 2 + radius * std::sin(angle)}, nullptr);
  };
  const plat::Point start = onRing(0.5 * std::numbers::pi), end = onRing(std::numbers::pi);
  // Shows that the dial, or a view inside it, is what receives a touch at the start point. If
  // something lay over it, the drag below would go elsewhere, and the view's type is printed to
  // tell which.
  const auto hit = driver->window().hitTestWithEvent(start, nullptr);
  ASSERT_TRUE(hit);
  EXPECT_TRUE(hit == dial || hit->isDescendantOfView(dial.get())) << typeid(*hit).name();
  const double before = store()->selectiveColorAngle();
  // Goes a quarter of a turn, from 0.25 to 0.5, by way of a point halfway along, so that the
  // finger follows the ring and does not cut across the dial.
  driver->drag({start, onRing(0.75 * std::numbers::pi), end});
  settle(0.2);
  // The end angle pi is half a turn, hence 0.5. The tolerance of 0.05 is 18 degrees, still well
  // short of the start at 0.25.
  EXPECT_NEAR(store()->selectiveColorAngle(), 0.5, 0.05) << before;
}

TEST_F(ColourToolsScreenTest, TheColourRangeSlidersBubbleShowsOnTheTopView) {
  presentColourSession();
  ASSERT_TRUE(startTool("Range"));
  const auto slider = panel<KPToolSettings>()->sliderView();
  ASSERT_TRUE(slider);
  EXPECT_TRUE(slider->showBubbleOnTopView());
  // The raised panel's entrance freezes the screen for its length.
  settle(0.5);
  ASSERT_FALSE(oZAppCoverView::isUIFrozen());
  // The middle of the thumb in window points, the space in which the hit test and the driver's
  // touches work.
  const plat::Point thumb = slider->thumbView()->convertPointToView(
      {slider->thumbView()->bounds().size.width / 2, slider->thumbView()->bounds().size.height / 2}, nullptr);
  const auto hit = driver->window().hitTestWithEvent(thumb, nullptr);
  ASSERT_TRUE(hit);
  EXPECT_TRUE(hit == slider || hit->isDescendantOfView(slider.get())) << typeid(*hit).name();
  // The finger stays down until the checks are done, because the bubble is looked for during the
  // drag.
  const int finger = driver->touchDown(thumb);
  driver->touchMove(finger, {thumb.x + 30, thumb.y});
  settle(0.2);
  const auto top = plat::ui::ViewController::topMostController();
  ASSERT_TRUE(top);
  // A null parent stops the test here, so the comparison that follows is only about which view
  // holds the bubble: the top controller's, not the slider or its panel.
  ASSERT_TRUE(slider->valueLabelCover()->superview());
  EXPECT_EQ(slider->valueLabelCover()->superview(), top->view());
  screenshot("colour_range_bubble");
  driver->touchUp(finger);
  settle(0.3);
}
