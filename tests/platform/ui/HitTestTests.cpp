/*
 * Builds small view trees, asks which view a point lands on, and sends headless taps to see which
 * responders a touch reaches. The hit tests identify views by accessibility identifier, so a
 * failed check prints a readable name. The touch tests share one global journal: recording views
 * and a recording controller append to it as a touch climbs the chain, and the test compares the
 * whole list, so order and absences both count. The journal outlives a test, so it is cleared
 * before the taps that are compared. The last test repeats hit testing under a perspective
 * transform, next to drawing and point conversion.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace plat;
using namespace plat::ui;

namespace {

std::shared_ptr<View> makeView(Rect frame, std::string identifier) {
  auto view = View::make<View>(frame);
  view->setAccessibilityIdentifier(std::move(identifier));
  return view;
}

// The point is in root's own coordinates. A null result, meaning not even root was hit, becomes
// "none", so misses compare like any other name.
std::string hitName(View& root, Point point) {
  auto hit = root.hitTestWithEvent(point, nullptr);
  return hit ? hit->accessibilityIdentifier() : "none";
}

// Records which touch handlers ran, in order, across the chain.
std::vector<std::string> journal;

// Journals first, then calls the base handler only when handles_ is false. The base handler is
// what passes the touch up the chain, so a true flag ends the touch's climb here.
class RecordingView : public View {
 public:
  void touchesBeganWithEvent(const TouchList& touches, const Event& event) override {
    journal.push_back(name_ + " began");
    if (!handles_) View::touchesBeganWithEvent(touches, event);
  }
  void touchesEndedWithEvent(const TouchList& touches, const Event& event) override {
    journal.push_back(name_ + " ended");
    if (!handles_) View::touchesEndedWithEvent(touches, event);
  }

 protected:
  RecordingView(Rect frame, std::string name, bool handles)
      : View(frame), name_(std::move(name)), handles_(handles) {}

 private:
  std::string name_;
  bool handles_;
};

class RecordingController : public ViewController {
 protected:
  RecordingController() = default;

 public:
  // Only the began handler is overridden, so an ended touch climbs through the controller without
  // leaving a journal entry.
  void touchesBeganWithEvent(const TouchList& touches, const Event& event) override {
    journal.push_back("controller began");
    ViewController::touchesBeganWithEvent(touches, event);
  }
};

}  // namespace

TEST(HitTest, FindsTheFrontmostDeepestViewThroughTransforms) {
  auto root = makeView({0, 0, 300, 300}, "root");
  auto card = makeView({100, 100, 100, 100}, "card");
  auto badge = makeView({0, 0, 20, 20}, "badge");
  auto cover = makeView({150, 150, 100, 100}, "cover");
  root->addSubview(card);
  card->addSubview(badge);
  root->addSubview(cover);

  // Card starts at 100, so {105, 105} is {5, 5} in card and inside the 20-point badge; {140, 140}
  // is {40, 40}, past the badge but still on card.
  EXPECT_EQ(hitName(*root, {105, 105}), "badge");
  EXPECT_EQ(hitName(*root, {140, 140}), "card");
  EXPECT_EQ(hitName(*root, {160, 160}), "cover");  // later sibling is on top
  EXPECT_EQ(hitName(*root, {350, 10}), "none");

  // Half a turn about the card's centre puts the badge at the bottom right.
  card->setTransform(AffineTransform::rotation(std::numbers::pi));
  // Turning about {150, 150} sends {105, 105} to {95, 95} in card's own coordinates, outside the
  // badge, which now shows from 180 to 200 in root.
  EXPECT_EQ(hitName(*root, {105, 105}), "card");
  // Cover spans 150 to 250 and lies over the badge's new place, so it has to be hidden before
  // {195, 195} can reach the badge.
  cover->setHidden(true);
  EXPECT_EQ(hitName(*root, {195, 195}), "badge");

  // Scaled to nothing: not touchable at all.
  card->setTransform(AffineTransform::scaling(0, 0));
  // A zero scale has no inverse to map the point into card. Cover is still hidden, so root is all
  // that remains under the point.
  EXPECT_EQ(hitName(*root, {150, 150}), "root");
}

TEST(HitTest, SubviewsOutsideTheirSuperviewAreNotHitWhateverTheClipping) {
  auto root = makeView({0, 0, 300, 300}, "root");
  auto box = makeView({0, 0, 100, 100}, "box");
  auto overhang = makeView({80, 80, 50, 50}, "overhang");
  root->addSubview(box);
  box->addSubview(overhang);
  // Overhang spans 80 to 130 but box ends at 100: {90, 90} lies in both, while {120, 120} lies in
  // overhang alone and falls through to root.
  EXPECT_EQ(hitName(*root, {90, 90}), "overhang");
  EXPECT_EQ(hitName(*root, {120, 120}), "root");
  box->setClipsToBounds(true);
  EXPECT_EQ(hitName(*root, {120, 120}), "root");
}

TEST(HitTest, InvisibleOrNonInteractiveViewsAndTheirSubtreesAreSkipped) {
  // The lambdas capture nothing, so they convert to plain function pointers.
  struct Case {
    const char* name;
    void (*change)(View&);
  };
  const Case cases[] = {
      {"hidden", [](View& v) { v.setHidden(true); }},
      {"transparent", [](View& v) { v.setAlpha(0.005); }},
      {"interaction off", [](View& v) { v.setUserInteractionEnabled(false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = makeView({0, 0, 100, 100}, "root");
    auto panel = makeView({0, 0, 50, 50}, "panel");
    panel->addSubview(makeView({0, 0, 10, 10}, "button"));
    root->addSubview(panel);
    // Checked before the change, so that the later "root" can only come from the change itself.
    EXPECT_EQ(hitName(*root, {5, 5}), "button");
    c.change(*panel);
    // The answer is root rather than panel: the changed view drops out together with its button.
    EXPECT_EQ(hitName(*root, {5, 5}), "root");
  }
}

TEST(HitTest, PointInsideCanBeWidenedBySubclasses) {
  class WideView : public View {
   protected:
    using View::View;
    WideView() = default;

   public:
    // A negative inset grows the bounds by 20 on each side, from 0..10 to -20..30. With the view
    // at 50, {35, 35} becomes {-15, -15} and hits, while {25, 25} becomes {-25, -25} and misses.
    bool pointInsideWithEvent(Point point, const Event*) const override {
      return bounds().insetBy(-20, -20).contains(point);
    }
  };
  auto root = makeView({0, 0, 200, 200}, "root");
  auto wide = View::make<WideView>(Rect{50, 50, 10, 10});
  wide->setAccessibilityIdentifier("wide");
  root->addSubview(wide);
  EXPECT_EQ(hitName(*root, {35, 35}), "wide");
  EXPECT_EQ(hitName(*root, {25, 25}), "root");
}

TEST(ResponderChain, RunsFromViewThroughControllerAndWindowToApplication) {
  HeadlessDriver driver({.size = {200, 200}});
  auto controller = ViewController::make<RecordingController>();
  driver.window().setRootViewController(controller);
  auto parent = View::make<RecordingView>(Rect{0, 0, 100, 100}, "parent", false);
  auto child = View::make<RecordingView>(Rect{0, 0, 50, 50}, "child", false);
  controller->view()->addSubview(parent);
  parent->addSubview(child);

  std::vector<Responder*> chain;
  // The walk ends at the null that follows the application, so the comparison also proves that
  // nothing comes after it.
  for (Responder* r = child.get(); r; r = r->nextResponder()) chain.push_back(r);
  const std::vector<Responder*> expected{child.get(),      parent.get(),     controller->view().get(),
                                         controller.get(), &driver.window(), &Application::shared()};
  EXPECT_EQ(chain, expected);

  journal.clear();
  driver.tap({10, 10});
  // Neither view handles the touch, so each phase climbs from child to parent and on. The
  // controller appears once because it journals only the began phase.
  EXPECT_EQ(journal, (std::vector<std::string>{"child began", "parent began", "controller began",
                                               "child ended", "parent ended"}));
}

TEST(ResponderChain, AViewThatHandlesTouchesStopsThem) {
  HeadlessDriver driver({.size = {200, 200}});
  auto parent = View::make<RecordingView>(Rect{0, 0, 100, 100}, "parent", false);
  // The true flag makes child keep both phases, so parent, which would journal them, stays silent.
  auto child = View::make<RecordingView>(Rect{0, 0, 50, 50}, "child", true);
  driver.window().addSubview(parent);
  parent->addSubview(child);
  journal.clear();
  driver.tap({10, 10});
  EXPECT_EQ(journal, (std::vector<std::string>{"child began", "child ended"}));
}

TEST(Application, EventHookSeesEveryTouchBeforeTheViews) {
  HeadlessDriver driver({.size = {200, 200}});
  auto view = View::make<RecordingView>(Rect{0, 0, 100, 100}, "view", true);
  driver.window().addSubview(view);
  journal.clear();
  // The shared application outlives this test, so the returned token is kept and used to remove
  // the hook.
  const auto hook = Application::shared().addEventHook([](const Event& event) {
    for (const auto& touch : event.allTouches()) {
      // Not yet dispatched: the hook sees the touch before any hit test.
      journal.push_back(std::string("hook ") + (touch->view() ? "late" : "early"));
    }
  });
  // On touch down the touch has no view yet, giving "early"; by touch up the earlier dispatch has
  // given it one, giving "late".
  const int id = driver.touchDown({10, 10});
  driver.touchUp(id);
  driver.tap({150, 150});  // outside every view but the window
  // The tap after removal must journal only the view's two entries.
  Application::shared().removeEventHook(hook);
  driver.tap({10, 10});
  EXPECT_EQ(journal, (std::vector<std::string>{"hook early", "view began", "hook late", "view ended",
                                               "hook early", "hook late", "view began", "view ended"}));
}

namespace {

// A card laid down in perspective about its top-left corner: the far (lower)
// edge is shorter, so part of its frame's box lies outside the card.
TEST(Perspective, HitsDrawsAndConvertsThroughTheProjection) {
  HeadlessDriver driver({.size = {160, 120}});
  driver.window().setBackgroundColor(graphics::Color::white());
  auto card = makeView({0, 0, 100, 100}, "card");
  card->setBackgroundColor(graphics::Color{0, 0, 1, 1});
  card->setAnchorPoint({0, 0});
  // The centre is where the anchor point sits, so with the anchor at the top-left, that corner
  // lands on {20, 20}.
  card->setCenter({20, 20});
  Transform3D recede;
  // Divides each point by w = 1 + 0.005 * y. The top edge has w = 1 and keeps its width, reaching
  // x = 120; the bottom edge at y = 100 has w = 1.5, so its length and its distance from the top
  // are both 100 / 1.5.
  recede.m24 = 0.005;
  card->setTransform3D(recede);
  driver.window().addSubview(card);

  const Rect frame = card->frame();
  EXPECT_NEAR(frame.maxX(), 120, 1e-9);
  EXPECT_NEAR(frame.maxY(), 20 + 100 / 1.5, 1e-9);
  // Undoing the projection for offset {90, 5} gives about {92.3, 5.1}, inside the card. For {90,
  // 60} it gives about {128.6, 85.7}, past the right edge at 100.
  EXPECT_EQ(hitName(driver.window(), {110, 25}), "card");
  EXPECT_NE(hitName(driver.window(), {110, 80}), "card") << "inside the box, outside the card";

  const Point local{30, 70};
  // At y = 70, w is 1.35, so the round trip has to undo a real division and not just an offset.
  const Point inWindow = card->convertPointToView(local, nullptr);
  const Point back = card->convertPointFromView(inWindow, nullptr);
  EXPECT_NEAR(back.x, local.x, 1e-9);
  EXPECT_NEAR(back.y, local.y, 1e-9);

  const auto cpu = driver.screenshot();
  const auto gpu = driver.compositedScreenshot();
  for (const auto* shot : {&cpu, &gpu}) {
    if (shot->isEmpty()) continue;  // no GPU
    EXPECT_EQ(shot->pixelAt(110, 25).b, 255);
    EXPECT_EQ(shot->pixelAt(110, 25).r, 0);
    // Red tells the two apart: the blue card has none, while the white window behind has 255.
    EXPECT_EQ(shot->pixelAt(110, 80).r, 255);
  }
}

}  // namespace
