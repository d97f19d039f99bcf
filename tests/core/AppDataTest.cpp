/*
 * Exercises the shared app data object end to end: its starting state, render-loop and touch
 * dispatch, device rotation, layer limits, the negative-mask bit and the feature lists. The tests
 * reach that one object through getAppData() and drive it from outside, by advancing frames,
 * posting notifications or changing the device profile, settings or bundle identifier. Small
 * counting and recording clients note which calls arrive and in what order. Those clients are
 * registered as shared pointers that the tests release on purpose, to see when dead registrations
 * disappear. The rotation tests add a phone profile and a key window, because the overlay is laid
 * out against the root view.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "core/KPRenderLoop.h"
#include "core/KPTouchEventObserver.h"
#include "core/oZAppData.h"
#include "core/oZAutorotateHandler.h"
#include "core/oZColorFunctions.h"
#include "core/oZImage.h"
#include "document/KPLayerStack.h"
#include "features/oZEditFeature.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/ui/Event.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/EditorStateTest.h"

namespace {

// The count goes up before the hook runs, so a hook that unregisters the client still leaves that
// tick recorded. An empty hook is skipped; calling an empty std::function would throw.
struct CountingClient : KPRenderLoop {
  void runRenderLoop() override {
    ++ticks;
    if (onTick) onTick();
  }
  int ticks = 0;
  std::function<void()> onTick;
};

struct CountingObserver : KPTouchEventObserver {
  void eventOccured(const plat::ui::Event&) override {
    ++events;
    if (onEvent) onEvent();
  }
  int events = 0;
  std::function<void()> onEvent;
};

// Records "prelude N" and "change N" in the order the calls arrive.
struct RecordingHandler : oZAutorotateHandler {
  // The log is held by reference, so several handlers can write to one list and their relative
  // order shows. The list must outlive the handlers.
  explicit RecordingHandler(std::vector<std::string>& log, bool prelude = true)
      : log_(log), prelude_(prelude) {}
  void changeOrientationTo(int64_t orientation) override {
    log_.push_back("change " + std::to_string(orientation));
    if (onChange) onChange();
  }
  // With prelude_ false the handler reports that it takes no prelude, and the tests then expect
  // only its "change" entries.
  bool handlesPreludeChangeOrientation() const override { return prelude_; }
  void preludeChangeOrientationTo(int64_t orientation) override {
    log_.push_back("prelude " + std::to_string(orientation));
  }
  std::vector<std::string>& log_;
  bool prelude_;
  std::function<void()> onChange;
};

class AppDataTest : public EditorStateTest {};

TEST_F(AppDataTest, CreationSetsTheStartingState) {
  const auto appData = oZAppData::getAppData();
  // Compares pointers: a second call has to hand back the same object, not an equal one.
  EXPECT_EQ(appData, oZAppData::getAppData());
  EXPECT_EQ(appData->currentMaskToolIndex(), oZAppData::kMaskToolBrush);
  EXPECT_EQ(appData->currentOrientation(), 1);
  EXPECT_EQ(appData->backgroundQueue().label(), "METAL_BACKGROUND");
  EXPECT_TRUE(appData->backgroundQueue().isSerial());
  EXPECT_EQ(appData->renderThread(), std::this_thread::get_id());
  // The build's identifier is the main edition.
  EXPECT_FALSE(appData->isClassicVersion());
  EXPECT_FALSE(appData->isKovaVersion());
  ASSERT_NE(appData->getLayerStack(), nullptr);
  EXPECT_EQ(appData->getLayerStack()->numberOfLayers(), 0);
  EXPECT_EQ(appData->getCurrentLayer(), nullptr);
  // The desktop presents itself as a large tablet.
  EXPECT_EQ(appData->maxNumLayerSupported(), 24);

  const auto maskTarget = appData->maskTarget();
  ASSERT_NE(maskTarget, nullptr);
  EXPECT_EQ(maskTarget->size(), (plat::Size{16, 16}));
  // Waiting for an empty command buffer puts a fence before the read, so GPU work committed
  // earlier to fill the mask has finished when its bytes are checked.
  auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
  const auto pixels = maskTarget->texture()->readAll();
  EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t value) { return value == 255; }));

  const auto overlay = appData->rotatedAppView();
  ASSERT_NE(overlay, nullptr);
  EXPECT_FALSE(overlay->isUserInteractionEnabled());
}

TEST_F(AppDataTest, CheckMarkTakesTheHueOfThePrimarySchemeColour) {
  const auto check = oZAppData::getAppData()->checkMarkImage();
  ASSERT_NE(check, nullptr);
  const auto primary = oZSettings::getSettings().getSchemeColorPrimary();
  oZRGBAColor primaryBytes;
  // The scheme colour goes through the same 8-bit form as the image before its hue is taken. The
  // cast truncates: a channel of 0.5 gives 127.5 and is stored as 127.
  oZSetRGBA(primaryBytes, static_cast<int>(primary.red * 255), static_cast<int>(primary.green * 255),
            static_cast<int>(primary.blue * 255), 255);
  oZHSLColor expected;
  oZRGBToHSL(primaryBytes, expected);
  int opaque = 0;
  for (int y = 0; y < check->height(); ++y) {
    for (int x = 0; x < check->width(); ++x) {
      const uint8_t* pixel = check->getPixelY(x, y);
      // Only fully opaque pixels are compared, which keeps blended edge pixels out of the hue
      // check.
      if (pixel[3] != 255) continue;
      ++opaque;
      oZRGBAColor color;
      std::copy_n(pixel, 4, color.color.begin());
      oZHSLColor hsl;
      oZRGBToHSL(color, hsl);
      EXPECT_NEAR(hsl.h, expected.h, 0.02) << x << ", " << y;
    }
  }
  // Without this the test would pass on an image with no opaque pixel, since the loop would have
  // compared nothing.
  EXPECT_GT(opaque, 0);
}

TEST_F(AppDataTest, RenderLoopCallsLiveClientsOncePerRegistrationAndDropsReleasedOnes) {
  const auto appData = oZAppData::getAppData();
  auto twice = std::make_shared<CountingClient>();
  auto released = std::make_shared<CountingClient>();
  appData->registerRenderObject(twice);
  appData->registerRenderObject(twice);
  appData->registerRenderObject(released);
  // A null client adds no entry: two registrations of one client plus one of the other make 3.
  appData->registerRenderObject(nullptr);
  EXPECT_EQ(appData->numberOfRenderObjects(), 3u);

  advanceFrames(1);
  EXPECT_EQ(twice->ticks, 2);
  EXPECT_EQ(released->ticks, 1);

  // The weak pointer proves that registering does not keep a client alive. The reset drops the
  // last strong reference.
  std::weak_ptr<CountingClient> gone = released;
  released.reset();
  ASSERT_TRUE(gone.expired());
  // Releasing a client does not shrink the list by itself. The dead entry is still counted here
  // and goes during the next tick, taking the count from 3 to 2.
  EXPECT_EQ(appData->numberOfRenderObjects(), 3u);
  advanceFrames(1);
  EXPECT_EQ(twice->ticks, 4);
  EXPECT_EQ(appData->numberOfRenderObjects(), 2u);

  // One removal drops both registrations.
  appData->unregisterRenderObject(twice.get());
  advanceFrames(3);
  EXPECT_EQ(twice->ticks, 4);
  EXPECT_EQ(appData->numberOfRenderObjects(), 0u);
}

TEST_F(AppDataTest, SixtyTicksASecondAndNoneWhilePausedOrTracking) {
  const auto appData = oZAppData::getAppData();
  auto client = std::make_shared<CountingClient>();
  auto released = std::make_shared<CountingClient>();
  appData->registerRenderObject(client);
  appData->registerRenderObject(released);
  advanceFrames(60);
  EXPECT_EQ(client->ticks, 60);

  // A pause stops the sweep of dead entries along with the ticks, which is why a client is
  // released while the loop is paused.
  appData->setPauseMetalRenderLoop(true);
  released.reset();
  advanceFrames(60);
  EXPECT_EQ(client->ticks, 60);
  // Dead registrations wait for the next unpaused tick.
  EXPECT_EQ(appData->numberOfRenderObjects(), 2u);

  appData->setPauseMetalRenderLoop(false);
  advanceFrames(1);
  EXPECT_EQ(client->ticks, 61);
  EXPECT_EQ(appData->numberOfRenderObjects(), 1u);

  // No ticks while a scroll view tracks a drag.
  plat::RunLoop::main().setMode(plat::RunLoopMode::Tracking);
  advanceFrames(30);
  EXPECT_EQ(client->ticks, 61);
  plat::RunLoop::main().setMode(plat::RunLoopMode::Default);
  advanceFrames(1);
  // A lower bound, not an exact count: the test leaves open whether a tick that fell due during
  // tracking is made up in addition to the new one.
  EXPECT_GE(client->ticks, 62);
}

TEST_F(AppDataTest, RenderLoopClientsMayChangeRegistrationsFromTheirTick) {
  const auto appData = oZAppData::getAppData();
  auto added = std::make_shared<CountingClient>();
  auto client = std::make_shared<CountingClient>();
  // The hook changes the registrations while the loop is going through them. Frame 1 gives client
  // 1 and added 0; frame 2 gives client 1 and added 1. Capturing by reference also keeps the
  // client from owning itself through its own hook.
  client->onTick = [&] {
    appData->unregisterRenderObject(client.get());
    appData->registerRenderObject(added);
  };
  appData->registerRenderObject(client);
  advanceFrames(1);
  EXPECT_EQ(client->ticks, 1);
  EXPECT_EQ(added->ticks, 0);  // from the next tick on
  advanceFrames(1);
  EXPECT_EQ(client->ticks, 1);
  EXPECT_EQ(added->ticks, 1);
}

TEST_F(AppDataTest, TouchObserversSeeEveryEventAndReleasedOnesAreDropped) {
  const auto appData = oZAppData::getAppData();
  auto observer = std::make_shared<CountingObserver>();
  auto selfRemoving = std::make_shared<CountingObserver>();
  auto released = std::make_shared<CountingObserver>();
  // This observer removes itself in the middle of a dispatch. The one registered after it must
  // still get the same event, so the removal may not make the loop skip a neighbour.
  selfRemoving->onEvent = [&] { appData->unregisterTouchEventObserver(selfRemoving.get()); };
  for (const auto& each : {observer, selfRemoving, released}) appData->registerTouchEventObserver(each);

  const plat::ui::Event event(1.0);
  appData->notifyTouchEventObservers(event);
  EXPECT_EQ(observer->events, 1);
  EXPECT_EQ(selfRemoving->events, 1);
  EXPECT_EQ(released->events, 1);
  EXPECT_EQ(appData->numberOfTouchEventObservers(), 2u);

  released.reset();
  // The next dispatch sweeps out the released observer, so the count falls from 2 to 1.
  appData->notifyTouchEventObservers(event);
  EXPECT_EQ(observer->events, 2);
  EXPECT_EQ(selfRemoving->events, 1);
  EXPECT_EQ(appData->numberOfTouchEventObservers(), 1u);
}

// Adds what a rotation needs: a phone profile, the iPhone autorotate setting switched on, and a
// key window whose root view gives the overlay its size.
class AutorotateTest : public AppDataTest {
 protected:
  void SetUp() override {
    AppDataTest::SetUp();
    plat::DeviceProfile::setCurrent({"iPhone10,3", plat::InterfaceIdiom::Phone, 375, 812, 3});
    oZSettings::getSettings().setEnableAutorotateForiPhone(true);
    window_ = plat::ui::View::make<plat::ui::Window>(std::make_shared<plat::ui::Screen>());
    window_->setRootViewController(plat::ui::ViewController::make<plat::ui::ViewController>());
    plat::ui::Application::shared().setKeyWindow(window_);
  }

  // Goes through the notification centre, so the app data's own subscription is tested too.
  // Callers check results right after the call, which relies on the dispatch being synchronous.
  static void turnDevice(int64_t orientation) {
    plat::NotificationCenter::defaultCenter().post(oZAppData::kDeviceOrientationDidChangeNotification,
                                                   nullptr,
                                                   plat::Value::dictionary({{"orientation", orientation}}));
  }

  std::shared_ptr<plat::ui::Window> window_;
  std::vector<std::string> log_;
};

TEST_F(AutorotateTest, AcceptedChangesCallPreludesThenHandlersAndTurnTheOverlay) {
  const auto appData = oZAppData::getAppData();
  auto handler = std::make_shared<RecordingHandler>(log_);
  auto withoutPrelude = std::make_shared<RecordingHandler>(log_, false);
  appData->registerAutorotateObject(handler);
  appData->registerAutorotateObject(withoutPrelude);

  // 1 is ignored because it is already the current orientation. The other four values cause no
  // dispatch even though they differ from it.
  for (int64_t ignored : {2, 5, 6, 0, 1}) turnDevice(ignored);
  EXPECT_TRUE(log_.empty());

  turnDevice(3);
  // Three entries from two handlers: the first adds a prelude and a change, the second only a
  // change.
  EXPECT_EQ(log_, (std::vector<std::string>{"prelude 3", "change 3", "change 3"}));
  EXPECT_EQ(appData->currentOrientation(), 3);
  const auto overlay = appData->rotatedAppView();
  const plat::Rect root = window_->rootViewController()->view()->bounds();
  // The angle is float pi halved and then widened to double. Half of double pi differs in the low
  // digits, so the expected value has to be built the same way.
  EXPECT_EQ(overlay->transform(),
            plat::AffineTransform::rotation(static_cast<double>(std::numbers::pi_v<float> / 2)));
  // A quarter turn swaps the sides: a root view of 375 by 812 needs overlay bounds of 812 by 375
  // to cover it once rotated.
  EXPECT_EQ(overlay->bounds().size, (plat::Size{root.height(), root.width()}));
  EXPECT_EQ(overlay->center(), window_->rootViewController()->view()->center());

  log_.clear();
  turnDevice(3);
  EXPECT_TRUE(log_.empty());

  turnDevice(1);
  EXPECT_EQ(log_, (std::vector<std::string>{"prelude 1", "change 1", "change 1"}));
  EXPECT_EQ(overlay->transform(), plat::AffineTransform::identity());
  EXPECT_EQ(overlay->frame(), root);
}

TEST_F(AutorotateTest, HandlersRegisteredDuringTheDispatchAreNotRegistered) {
  const auto appData = oZAppData::getAppData();
  auto late = std::make_shared<RecordingHandler>(log_);
  auto handler = std::make_shared<RecordingHandler>(log_, false);
  // Had this registration been accepted, the later turn to 1 would also have logged a prelude and
  // a change from the late handler.
  handler->onChange = [&] { appData->registerAutorotateObject(late); };
  appData->registerAutorotateObject(handler);
  turnDevice(4);
  turnDevice(1);
  EXPECT_EQ(log_, (std::vector<std::string>{"change 4", "change 1"}));
}

TEST_F(AutorotateTest, WithAutorotationOffTheChangeIsRememberedButNotDispatched) {
  const auto appData = oZAppData::getAppData();
  auto handler = std::make_shared<RecordingHandler>(log_, false);
  appData->registerAutorotateObject(handler);
  oZSettings::getSettings().setEnableAutorotateForiPhone(false);
  turnDevice(3);
  EXPECT_EQ(appData->currentOrientation(), 3);
  EXPECT_TRUE(log_.empty());
  oZSettings::getSettings().setEnableAutorotateForiPhone(true);
  // The current orientation is already 3, yet this repeat is dispatched. The check for repeats
  // therefore cannot rest on currentOrientation() alone: a change that was held back must still be
  // deliverable later.
  turnDevice(3);
  EXPECT_EQ(log_, (std::vector<std::string>{"change 3"}));
}

TEST_F(AppDataTest, LayerLimitFollowsTheMemoryFigureElseTheModel) {
  struct Case {
    std::optional<uint64_t> bytes;
    int64_t expected;
  };
  // The second argument, 10, is the fallback used when no memory figure exists. A known figure
  // wins over it even when it gives less: 1.4 billion bytes yields 8.
  for (const Case& c : {Case{1'400'000'000, 8}, Case{1'500'000'000, 12}, Case{2'000'000'000, 12},
                        Case{2'500'000'000, 24}, Case{3'000'000'000, 24}, Case{std::nullopt, 10}}) {
    EXPECT_EQ(oZAppData::layerLimitForMemory(c.bytes, 10), c.expected) << (c.bytes ? *c.bytes : 0);
  }

  struct Model {
    const char* identifier;
    plat::InterfaceIdiom idiom;
    int64_t expected;
  };
  for (const Model& m : {Model{"iPhone9,1", plat::InterfaceIdiom::Phone, 24},
                         Model{"iPhone8,1", plat::InterfaceIdiom::Phone, 12},
                         Model{"iPhone7,2", plat::InterfaceIdiom::Phone, 8},
                         Model{"iPad8,1", plat::InterfaceIdiom::Tablet, 24},
                         Model{"iPad5,3", plat::InterfaceIdiom::Tablet, 10}}) {
    // The limit is read from the current device profile, so each row installs its own. The screen
    // size stays the same throughout, leaving the identifier and idiom to decide.
    plat::DeviceProfile::setCurrent({m.identifier, m.idiom, 375, 667, 2});
    EXPECT_EQ(oZAppData::layerLimitForModel(), m.expected) << m.identifier;
  }
}

TEST_F(AppDataTest, ClassicMagicWandInvertsTheStoredNegativeMaskBit) {
  plat::Bundle::setBundleIdentifierForTesting(std::string(oZAppData::kClassicEditionIdentifier));
  const auto appData = oZAppData::getAppData();
  ASSERT_TRUE(appData->isClassicVersion());
  // With the wand selected, setting true reads back as true but stores false. Switching to the
  // brush reads the bit as it is, hence false; setting true under the brush then stores true.
  appData->setCurrentMaskToolIndex(oZAppData::kMaskToolMagicWand);
  appData->setIsNegativeMask(true);
  EXPECT_TRUE(appData->isNegativeMask());
  appData->setCurrentMaskToolIndex(oZAppData::kMaskToolBrush);
  EXPECT_FALSE(appData->isNegativeMask());
  appData->setIsNegativeMask(true);
  EXPECT_TRUE(appData->isNegativeMask());
}

TEST_F(AppDataTest, InterfaceSwitchRebuildsOnlyTheToolsList) {
  const auto appData = oZAppData::getAppData();
  EXPECT_EQ(appData->classicFeatures(), nullptr);
  // Holding the old list shows that the switch builds a new one and does not edit it in place:
  // this pointer keeps 12 entries while the getter returns 13.
  const auto toolsBefore = appData->toolFeatures();
  const auto adjustBefore = appData->adjustFeatures();
  ASSERT_EQ(toolsBefore->size(), 12u);
  EXPECT_EQ((*toolsBefore)[2]->name(), "Vignette");

  oZSettings::getSettings().setUseKovaUI(true);
  // The setting is changed first, because the rebuild takes its contents from the interface chosen
  // at that moment.
  appData->userInterfaceSwitched();
  const auto toolsAfter = appData->toolFeatures();
  ASSERT_EQ(toolsAfter->size(), 13u);
  EXPECT_EQ((*toolsAfter)[2]->name(), "Light Wrap");
  // A screen keeps the list it read; other lists are not rebuilt.
  EXPECT_EQ(toolsBefore->size(), 12u);
  // Pointer equality, so a rebuilt list with the same contents would fail here.
  EXPECT_EQ(appData->adjustFeatures(), adjustBefore);
}

}  // namespace
