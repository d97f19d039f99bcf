// The Filter page, its category strip, panel host and panels on the classic
// screen: editing runs and their undo steps, resets, the hidden-layer and
// text-layer refusals, the foreground/background switch, the host's
// animations and pass-through, the panels' slider mappings and the curve
// panel's scaling, and the Effects panel's thumbnails across a layer switch.

#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

#include "FilterPageFixture.h"
#include "adjust/oZCurveControlView.h"
#include "classic/KPFilterView.h"
#include "document/KPAction.h"
#include "document/KPActionHistory.h"
#include "effects/stylise/KPFilterSettingsView.h"
#include "effects/stylise/oZBlurSettings.h"
#include "effects/stylise/oZCurveSettings.h"
#include "effects/stylise/oZFilterSettingsDelegate.h"
#include "effects/stylise/oZFxSettings.h"
#include "effects/stylise/oZHSISettings.h"
#include "gpu/KPMetalImageView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Semaphore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/VisualEffectView.h"
#include "text/KPTextData.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZCheckButtonView.h"
#include "uikit/oZInfoView.h"

namespace {

// The current action is read apart from the undo list, so a filter step counts whether it sits in
// the list or is still the current one. Each comparison adds 1 or 0. Other kinds of action, such
// as layer changes, add nothing.
int filterSteps() {
  const auto history = oZAppData::getAppData()->history();
  int count = 0;
  for (const auto& action : history->undoList()) count += action->actionType() == KPAction::kFilter;
  if (const auto& current = history->currentAction()) count += current->actionType() == KPAction::kFilter;
  return count;
}

// Gives an empty string when there is no toast, so a test that expects a message fails on the
// comparison instead of dereferencing null.
std::string toast() {
  const auto shown = oZInfoView::sharedToast();
  return shown ? shown->label()->text() : std::string();
}

// Counts what a panel tells its delegate.
struct Heard : oZFilterSettingsDelegate {
  // Both counts start at zero, and the tests make a new Heard for each panel, so the expected
  // counts are for that panel alone.
  int changing = 0;
  int changed = 0;
  void filterParamsChanging() override { ++changing; }
  void filterParamsChanged() override { ++changed; }
};

}  // namespace

// Choosing page 3 starts an editing run and choosing item 0 ends it. The step is looked for after
// leaving, since the whole visit counts as one run however many values moved in it.
TEST_F(FilterPageTest, TheFilterTabEditsLiveAndOneChangedRunIsOneStep) {
  presentSession();
  openFilterPage();
  ASSERT_TRUE(page());
  EXPECT_TRUE(oZAppData::getAppData()->enableActiveFilter());
  EXPECT_EQ(page()->currentEditingLayerID(), photo()->layerID());
  screenshot("filter_page_and_strip");

  // A run that changes nothing records nothing.
  tapCatagory(0);
  // An ASSERT inside tapCatagory returns from that helper only and the test carries on, so the
  // host is checked again here. The null test comes first because panel() and the calls below need
  // a host.
  ASSERT_TRUE(host() && host()->isShown());
  screenshot("filter_basic_panel");
  screen->bottomBarItemSelected(0);
  settle();
  EXPECT_EQ(filterSteps(), 0);
  EXPECT_FALSE(oZAppData::getAppData()->enableActiveFilter());

  // Brightness changed, then leaving: exactly one step.
  openFilterPage();
  tapCatagory(0);
  // Slider 0 of category 0 is brightness, stored as twice the slider value minus 1. A drag to 0.8
  // therefore aims at about 0.6, and the bound of 0.2 below leaves room for the knob not landing
  // exactly on the fraction.
  dragSlider(*panel()->sliders()[0], 0.8);
  EXPECT_GT(filterOf(photo())->brightness(), 0.2f);
  screen->bottomBarItemSelected(0);
  settle();
  // The first visit left the count at 0, so this single step belongs to the second visit.
  EXPECT_EQ(filterSteps(), 1);
}

TEST_F(FilterPageTest, ResetInAnOpenCategoryResetsOnlyItsGroupAsOneStep) {
  presentSession();
  // The values are set on the record before the page opens, so they are no part of an editing run.
  // The same record is read after the reset, which works because it shows what the page has since
  // done to the layer.
  const auto filter = filterOf(photo());
  filter->setBrightness(0.5f);
  filter->setHue(0.5f);
  filter->setInvertRed(true);
  openFilterPage();
  // Category 2 holds hue and the inversions, while brightness belongs to category 0. That makes
  // brightness the value that must survive the reset.
  tapCatagory(2);
  screenshot("filter_colors_panel");
  page()->reset();
  settle();
  EXPECT_EQ(filter->hue(), 0);
  EXPECT_FALSE(filter->invertRed());
  EXPECT_EQ(filter->brightness(), 0.5f) << "another category's values stay";
  // The page is still open here: a reset records its step itself and does not wait for the run to
  // end.
  EXPECT_EQ(filterSteps(), 1);

  // Nothing left to reset in the category: no further step.
  page()->reset();
  settle();
  EXPECT_EQ(filterSteps(), 1);
}

// The layer is hidden before the page opens. Both ways in are tried, the strip's cell and the
// Reset button (row button 4), and neither may leave a step or a stored value.
TEST_F(FilterPageTest, AHiddenLayerRefusesCategoriesAndReset) {
  presentSession();
  photo()->setHidden(true);
  openFilterPage();
  tapCatagory(1);
  EXPECT_EQ(toast(), "Current layer is hidden");
  // Either there is no host yet or it is not shown; both count as refused, so the null test must
  // come first.
  EXPECT_FALSE(host() && host()->isShown());
  driver->tapView(*screen->rowButton(4));
  settle();
  EXPECT_EQ(filterSteps(), 0);
  // An empty dictionary shows that nothing was written to the layer, not even default values.
  EXPECT_TRUE(filterOf(photo())->duplicateParams()->getDictionary()->empty());
}

// A tap on the category already open has two meanings, decided by whether its group holds values:
// with none it closes the panel, with some it clears them and leaves the panel open. The order of
// taps below matters, as each one starts from the state the last one left.
TEST_F(FilterPageTest, TheOpenCategoryResetsWithValuesAndClosesWithout) {
  presentSession();
  openFilterPage();
  tapCatagory(4);
  ASSERT_TRUE(host()->isShown());
  screenshot("filter_blur_panel");
  tapCatagory(4);  // nothing set: closes
  settle(0.5);
  EXPECT_FALSE(host()->isShown());
  tapCatagory(4);  // opens again
  ASSERT_TRUE(host()->isShown());
  // The radius goes straight into the record, past the slider, so the next tap has to look at the
  // stored value to choose between reset and close.
  filterOf(photo())->setBlurRadius(10);
  tapCatagory(4);  // values: reset
  EXPECT_EQ(filterOf(photo())->blurRadius(), 0);
  EXPECT_TRUE(host()->isShown());
}

TEST_F(FilterPageTest, TextAndAdjustmentLayersShowTheirFacesAndTextMerges) {
  presentSession();
  KPTextData item;
  item.setText("Hi");
  item.setCenter({0.5, 0.5});
  item.setScale(0.4);
  // Text data is an array with one dictionary for each item. It is set before the page opens, so
  // the strip comes up with its text face already on.
  photo()->setTextData(plat::Value::array({item.getData()}));
  openFilterPage();
  const auto strip = page()->filterStrip();
  EXPECT_EQ(strip->textInfoLabel()->alpha(), 1);
  EXPECT_EQ(strip->mergeTextButton()->alpha(), 1);
  EXPECT_EQ(strip->collectionView()->alpha(), 0);
  EXPECT_EQ(screen->rowButton(4)->alpha(), 0) << "no Reset on a text layer";
  EXPECT_EQ(screen->rowButton(5)->alpha(), 0) << "no Compare on a text layer";
  // Live filtering stays off while the layer has text, although the Filter page is open.
  EXPECT_FALSE(oZAppData::getAppData()->enableActiveFilter());
  screenshot("filter_strip_text_face");

  // Merging takes the text off the layer, after which the same strip object goes back to its
  // categories and Reset returns. The longer settle covers the merge and the change of faces.
  driver->tapView(*strip->mergeTextButton());
  settle(1.0);
  EXPECT_FALSE(photo()->hasText());
  EXPECT_EQ(strip->collectionView()->alpha(), 1);
  EXPECT_EQ(screen->rowButton(4)->alpha(), 1);

  // An adjustment layer: only its explanation.
  auto& stack = *oZAppData::getAppData()->getLayerStack();
  auto adjustment = KPLayer::initWithAdjustmentTypeBaseSize(1, kCanvas);
  ASSERT_TRUE(adjustment);
  // addLayer gives back the index of the new layer, which is then made current; the strip judges
  // by the current layer.
  stack.setCurrentLayerIndex(stack.addLayer(adjustment));
  strip->updateUI();
  EXPECT_EQ(strip->adjustInfoLabel()->alpha(), 1);
  EXPECT_EQ(strip->textInfoLabel()->alpha(), 0);
  EXPECT_EQ(strip->collectionView()->alpha(), 0);
  // Being transparent is not enough: the hidden collection must also stop taking touches.
  EXPECT_FALSE(strip->collectionView()->isUserInteractionEnabled());
  screenshot("filter_strip_adjustment_face");
}

TEST_F(FilterPageTest, TheSwitchMovesBetweenForegroundAndBackgroundInTheClassicEdition) {
  // The edition is set before the session is presented, so the screen is built with it already in
  // place.
  plat::Bundle::setBundleIdentifierForTesting(std::string(oZAppData::kClassicEditionIdentifier));
  presentSession();
  testsupport::addWrittenLayer(testsupport::paintedImage(40, 40, photoPixel),
                               classictest::placement(0.3, 0.1));
  auto& stack = *oZAppData::getAppData()->getLayerStack();
  // The stack now holds the canvas at 0, the photo at 1 and the small layer at 2. Starting from 2
  // shows that the switch goes straight to the background and not just one layer down.
  stack.setCurrentLayerIndex(2);
  openFilterPage();
  EXPECT_EQ(screen->rowButton(3)->alpha(), 1);
  driver->tapView(*screen->rowButton(3));
  settle();
  EXPECT_EQ(stack.currentLayerIndex(), 0);
  EXPECT_EQ(toast(), "Background selected");
}

TEST_F(FilterPageTest, TheHostAnimatesRefusesWhileAnimatingAndPassesTouchesThrough) {
  presentSession();
  openFilterPage();
  tapCatagory(0);
  const auto shown = host();
  ASSERT_TRUE(shown && shown->isShown());
  // Height depends on the category: 152 for Basic here and 261 for Curve below. A change to either
  // panel's layout has to be matched in these numbers.
  EXPECT_DOUBLE_EQ(shown->containerView()->frame().height(), 152);

  // Basic to Curve: the container grows to the taller panel, animated.
  tapCatagory(5);
  EXPECT_DOUBLE_EQ(shown->containerView()->frame().height(), 261);
  EXPECT_TRUE(std::dynamic_pointer_cast<oZCurveSettings>(panel()));
  // The same category again: the frame is set at once.
  shown->updateFilterCatagoryUI();
  EXPECT_FALSE(plat::ui::ViewAnimator::hasAnimations(*shown->containerView()));

  // A touch above the panel is not the host's.
  const auto root = std::static_pointer_cast<KPFilterSettingsView>(shown->view());
  EXPECT_FALSE(root->pointInsideWithEvent({10, 5}, nullptr));
  const plat::Rect container = shown->containerView()->frame();
  EXPECT_TRUE(root->pointInsideWithEvent({container.midX(), container.midY()}, nullptr));

  // A second toggle while the first animates is refused.
  ASSERT_TRUE(shown->showHideSettings());
  EXPECT_FALSE(shown->showHideSettings());
  EXPECT_FALSE(shown->isShown());
  settle();
  EXPECT_FALSE(shown->view()->superview());
}

TEST_F(FilterPageTest, TheCategorySegmentFollowsTheStripAndItsChoiceShowsThatPanel) {
  presentSession();
  openFilterPage();
  tapCatagory(2);
  const auto shown = host();
  ASSERT_TRUE(shown && shown->isShown());
  const auto segment = shown->filterTypeSegment();
  ASSERT_TRUE(segment);
  EXPECT_EQ(segment->superview(), shown->filterSettingsView());
  EXPECT_EQ(shown->filterSettingsView(), shown->view());
  ASSERT_EQ(segment->numberOfSegments(), 6);
  const char* titles[] = {"Basic", "Balance", "Colors", "Effects", "Blur", "Curve"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(segment->titleForSegmentAtIndex(i), titles[i]);
  EXPECT_EQ(segment->selectedSegmentIndex(), 2);
  // The strip chooses on this page: the segment takes no touch there.
  EXPECT_FALSE(segment->hitTestWithEvent({10, 10}, nullptr));

  // The segment ignores touches on this page, so each choice is made by setting the index and
  // sending the value-changed event by hand. Walking through all six categories also builds every
  // panel for the label check.
  for (int catagory = 0; catagory < 6; ++catagory) {
    segment->setSelectedSegmentIndex(catagory);
    segment->sendActionsForControlEvents(plat::ui::ControlEventValueChanged);
    settle();
    EXPECT_EQ(shown->lastCatagory(), catagory);
    // Every panel label holds its whole line, descenders included.
    for (const auto& sub : panel()->view()->subviews()) {
      if (const auto label = std::dynamic_pointer_cast<plat::ui::Label>(sub)) {
        EXPECT_LE(label->font().lineHeight(), label->frame().height()) << label->text();
      }
    }
  }
  // The loop ended on category 5, so choosing 4 is a real change. It must reach the shared current
  // category as well as the host's own, and the new panel must fill the host's width.
  segment->setSelectedSegmentIndex(4);
  segment->sendActionsForControlEvents(plat::ui::ControlEventValueChanged);
  settle();
  EXPECT_EQ(oZAppData::getAppData()->currentFilterCatagory(), 4);
  EXPECT_EQ(shown->lastCatagory(), 4);
  EXPECT_TRUE(std::dynamic_pointer_cast<oZBlurSettings>(panel()));
  EXPECT_DOUBLE_EQ(panel()->view()->frame().width(), shown->filterSettingsView()->bounds().width());
  screenshot("filter_blur_chosen_by_the_segment");
}

TEST_F(FilterPageTest, DraggingASliderHidesAllButItAndReleasingShowsThePanelAgain) {
  presentSession();
  openFilterPage();
  tapCatagory(1);
  screenshot("filter_balance_panel");
  // Slider 1 of category 1 is green, the value checked at the end of the test.
  const auto slider = panel()->sliders()[1];
  const plat::Point from = centreInWindow(*slider->thumbView());
  // The finger stays down across the settle, because the other views are hidden only for as long
  // as the drag lasts. The pause lets the fade finish before the alphas are compared exactly.
  const int finger = driver->touchDown(from);
  driver->touchMove(finger, {from.x + 30, from.y});
  settle(0.3);
  for (const auto& sibling : slider->superview()->subviews())
    EXPECT_EQ(sibling->alpha(), sibling == slider ? 1 : 0);
  EXPECT_EQ(host()->blurView()->alpha(), 0);
  screenshot("filter_drag_with_the_rest_hidden");
  driver->touchUp(finger);
  settle(0.3);
  EXPECT_EQ(host()->blurView()->alpha(), 1);
  EXPECT_EQ(panel()->sliders()[0]->alpha(), 1);
  EXPECT_GT(filterOf(photo())->green(), 1.05f);
}

// Each case goes both ways: a stored number must put the slider at the expected place, and a
// slider value must store the expected number.
TEST_F(FilterPageTest, PanelsMapTheRecordToTheirSlidersAndBack) {
  presentSession();
  const auto filter = filterOf(photo());
  struct Case {
    int catagory;
    size_t slider;
    void (KPActiveFilterRecord::*set)(float);
    float (KPActiveFilterRecord::*get)() const;
    float stored;
    float shown;    // the slider's value for the stored number
    float dragged;  // a slider value
    float written;  // what it stores
  };
  // Brightness, contrast and hue store twice the slider value minus 1, so 0.75 gives 0.5.
  // Exposure, red and saturation store twice the value, so 0.75 gives 1.5. Blur works in
  // hundredths and whole numbers: reading drops the fraction, 37.6 to 0.37, while writing rounds,
  // 0.375 to 37.5 to 38.
  const Case cases[] = {
      {0, 0, &KPActiveFilterRecord::setBrightness, &KPActiveFilterRecord::brightness, 0, 0.5f, 0.75f, 0.5f},
      {0, 1, &KPActiveFilterRecord::setContrast, &KPActiveFilterRecord::contrast, 0, 0.5f, 0.25f, -0.5f},
      {0, 2, &KPActiveFilterRecord::setExposure, &KPActiveFilterRecord::exposure, 1, 0.5f, 0.75f, 1.5f},
      {1, 0, &KPActiveFilterRecord::setRed, &KPActiveFilterRecord::red, 1.5f, 0.75f, 0.25f, 0.5f},
      {2, 0, &KPActiveFilterRecord::setHue, &KPActiveFilterRecord::hue, -1, 0, 0.75f, 0.5f},
      {2, 1, &KPActiveFilterRecord::setSaturation, &KPActiveFilterRecord::saturation, 0.5f, 0.25f, 1, 2},
      {4, 0, &KPActiveFilterRecord::setBlurRadius, &KPActiveFilterRecord::blurRadius, 37.6f, 0.37f, 0.375f,
       38},
  };
  for (const Case& c : cases) {
    ((*filter).*c.set)(c.stored);
    // The panel is made after the record is set and takes its slider values from it when its view
    // loads. Asking for the view comes before the sliders are used and before the delegate is set,
    // so the counts cover the edit alone.
    auto made = oZFilterSettingsViewController::makePanel(c.catagory);
    made->view();
    auto heard = std::make_shared<Heard>();
    made->setDelegate(heard);
    ASSERT_GT(made->sliders().size(), c.slider);
    auto& slider = *made->sliders()[c.slider];
    EXPECT_FLOAT_EQ(slider.value(), c.shown) << c.catagory << "/" << c.slider;
    // No touch is involved, so the value is set and the two handlers are called in the order of a
    // drag: changing while it moves, changed once at the end.
    slider.setValue(c.dragged);
    made->sliderValueChanging(slider, c.dragged);
    made->sliderValueChanged(slider, c.dragged);
    EXPECT_FLOAT_EQ(((*filter).*c.get)(), c.written) << c.catagory << "/" << c.slider;
    EXPECT_EQ(heard->changing, 1);
    EXPECT_EQ(heard->changed, 1);
  }
}

TEST_F(FilterPageTest, InversionBoxesFollowTheRecordAndAllInvertsInOneChange) {
  presentSession();
  const auto filter = filterOf(photo());
  // Red starts inverted and the other two do not. If inverting all merely flipped each channel,
  // red would end up off, and the check below would catch it.
  filter->setInvertRed(true);
  auto made = std::static_pointer_cast<oZHSISettings>(oZFilterSettingsViewController::makePanel(2));
  made->view();
  auto heard = std::make_shared<Heard>();
  made->setDelegate(heard);
  EXPECT_TRUE(made->channelButtons()[0]->checked());
  EXPECT_FALSE(made->channelButtons()[1]->checked());
  EXPECT_FALSE(made->invertAllCheckButton()->checked());
  made->invertAllCheckButton()->setChecked(true);
  made->invertAll();
  EXPECT_TRUE(filter->invertRed() && filter->invertGreen() && filter->invertBlue());
  // Three channels change but the delegate hears of it once, so the choice is a single edit.
  EXPECT_EQ(heard->changed, 1);
}

TEST_F(FilterPageTest, CurvesAreStoredInLevelsWhateverTheEditorsSize) {
  presentSession();
  const auto filter = filterOf(photo());
  // A stored red curve that ends at x 0 used to scale every curve by zero.
  photo()->updateAttributes([](plat::Value& attributes) {
    // Curves are stored as a flat list of x, y pairs, so this is a single point at 0, 0.
    attributes["redCurve"] = plat::Value::array({0, 0});
  });
  openFilterPage();
  tapCatagory(5);
  const auto curves = std::dynamic_pointer_cast<oZCurveSettings>(panel());
  ASSERT_TRUE(curves);
  screenshot("filter_curve_panel");
  auto& editor = *curves->curveView(0);
  // Editor points run from 0 to the editing height on both axes, and levels run from 0 to 255. A
  // point at 64 * h / 255 is thus stored as 64 * h / 255 * 255 / h = 64, whatever h is.
  const double h = editor.editingHeight();
  oZCurve shaped;
  shaped.addPoint({0, 0});
  shaped.addPoint({64 * h / 255, 96 * h / 255});
  shaped.addPoint({h, h});
  editor.setCurveColor(shaped, editor.curveColor());
  // Ending the edit by hand is what writes the curves to the record. The red curve is written too,
  // and its single point has become the straight line from 0, 0 to 255, 255.
  curves->curveControlViewEnd(editor);
  EXPECT_EQ(filter->valueCurve(), (std::vector<int>{0, 0, 64, 96, 255, 255}));
  EXPECT_EQ(filter->redCurve(), (std::vector<int>{0, 0, 255, 255}));
  EXPECT_TRUE(filter->isCurveFilterActive());

  // Read back into a new panel at the same points.
  auto again = std::static_pointer_cast<oZCurveSettings>(oZFilterSettingsViewController::makePanel(5));
  again->view();
  const oZCurve& read = again->curveView(0)->theCurve();
  ASSERT_EQ(read.getControlPointCount(), 3);
  // The check turns the editor's coordinate back into a level using the new panel's own height.
  // The small tolerance allows for floating-point rounding.
  EXPECT_NEAR(read.getControlPoint(1).x * 255 / again->curveView(0)->editingHeight(), 64, 0.01);
}

// Each channel's dot keeps its own colour in the selector (white, red, green,
// blue), selected or not.
TEST_F(FilterPageTest, TheCurveChannelDotsDrawInTheirChannelsColours) {
  presentSession();
  openFilterPage();
  tapCatagory(5);
  const auto curves = std::dynamic_pointer_cast<oZCurveSettings>(panel());
  ASSERT_TRUE(curves);
  const auto& segments = *curves->curveTypeSegments();
  ASSERT_EQ(segments.numberOfSegments(), 4);
  // At scale 1 a point in the control's bounds is also a pixel of the picture, so the segment
  // rectangles can be used as pixel positions without conversion.
  const auto picture = segments.snapshot(1);
  const auto centreOf = [&](int index) {
    const plat::Rect r = segments.rectForSegmentAtIndex(index);
    return picture.pixelAt(int(r.midX()), int(r.midY()));
  };
  const auto white = centreOf(0);
  // The smallest of the three channels is compared, so a tint in any one of them fails the test.
  EXPECT_GT(std::min({int(white.r), int(white.g), int(white.b)}), 200) << "selected white stays white";
  const auto red = centreOf(1), green = centreOf(2), blue = centreOf(3);
  EXPECT_GT(red.r, 200);
  EXPECT_LT(red.g, 100);
  EXPECT_GT(green.g, 200);
  EXPECT_LT(green.r, 100);
  EXPECT_GT(blue.b, 200);
  EXPECT_LT(blue.r, 100);
}

TEST_F(FilterPageTest, EffectsStripListsEveryPresetAndNoOldThumbnailReachesANewLayer) {
  presentSession();
  openFilterPage();
  tapCatagory(3);
  const auto effects = std::dynamic_pointer_cast<oZFxSettings>(panel());
  ASSERT_TRUE(effects);
  // 64 items are NONE at 0 followed by FX1 to FX63, so an item's number is also its effect number.
  ASSERT_EQ(effects->collectionView()->numberOfItemsInSection(0), 64);
  EXPECT_EQ(oZFxSettings::labelForItem(0), "NONE");
  EXPECT_EQ(oZFxSettings::labelForItem(1), "FX1");
  EXPECT_EQ(oZFxSettings::labelForItem(63), "FX63");

  // Hold the background queue so the next run waits, switch layers, start
  // again: the first run's thumbnails never show.
  plat::Semaphore release(0);
  oZAppData::getAppData()->backgroundQueue().async([&release] { release.wait(); });
  effects->createFilteredImages();
  // The first run is kept here because the panel moves on to another run after the layer switch,
  // and its counters are read at the end.
  const auto oldRun = effects->currentRun();
  screenshot("filter_effects_part_filled");
  auto& stack = *oZAppData::getAppData()->getLayerStack();
  stack.setCurrentLayerIndex(0);
  effects->updateUI();
  const auto newRun = effects->currentRun();
  // The signal comes before the ASSERT. A failing ASSERT returns at once, and the queue would then
  // be left waiting on a semaphore that has gone out of scope.
  release.signal();
  ASSERT_NE(oldRun, newRun);
  ASSERT_TRUE(runUntil([&] { return newRun->iconCreatingDone.load(); }));
  settle(0.1);
  // A run that was overtaken still reports that it is done, so done alone does not mean its icons
  // are there; the icon count tells the two apart.
  EXPECT_TRUE(oldRun->iconCreatingDone);
  EXPECT_EQ(oldRun->numValidIcons, 0) << "the old run stopped at its next preset";
  EXPECT_EQ(newRun->numValidIcons, 64);
  // Item 0 is the new layer unfiltered: the grey canvas.
  const auto picture = effects->pictureForItem(0);
  ASSERT_TRUE(picture);
  const auto pixels = oZImage::createWithImageDirect(*picture);
  const uint8_t* centre = pixels->getPixelY(pixels->width() / 2, pixels->height() / 2);
  // The canvas was painted 90, 100, 110, and bytes 0 and 2 of the pixel are its red and blue. The
  // tolerance of 2 allows for rounding on the way to a thumbnail.
  EXPECT_NEAR(centre[0], 90, 2);
  EXPECT_NEAR(centre[2], 110, 2);
  screenshot("filter_effects_panel");

  // Choosing an item sets the effect; the slider only the strength.
  effects->collectionViewDidSelectItemAtIndexPath(*effects->collectionView(),
                                                  plat::ui::IndexPath::forItemInSection(7, 0));
  EXPECT_EQ(filterOf(stack.getCurrentLayer())->effectIndex(), 7);
}

// A tap on the background beside the photo: the layer under it is looked up
// on the background queue and taken into use on the main thread only.
TEST_F(FilterPageTest, ATapTakesTheLayerUnderItIntoUseOnTheMainThread) {
  presentSession();
  // The layer is held in a variable because photo() returns whichever layer is current, and that
  // will be the background once the tap has been taken.
  const auto photoLayer = photo();
  photoLayer->updateAttributes([](plat::Value& attributes) { attributes["brightness"] = 0.5f; });
  openFilterPage();
  auto& stack = *oZAppData::getAppData()->getLayerStack();
  ASSERT_EQ(stack.currentLayerIndex(), 1);
  const auto imageView = screen->imageView();
  const plat::Rect rect = imageView->getImageRect();
  // Left of the photo, halfway down: the background alone, clear of the bars
  // over the canvas's top edge.
  const plat::Point corner = imageView->convertPointToView(
      {rect.origin.x + rect.size.width * 0.08, rect.origin.y + rect.size.height * 0.5}, nullptr);

  // The lookup waits behind other background work; when it has answered,
  // nothing changes until the main thread takes the answer.
  plat::Semaphore release(0);
  oZAppData::getAppData()->backgroundQueue().async([&release] { release.wait(); });
  const int finger = driver->touchDown(corner);
  driver->touchUp(finger);
  // Time has to pass the tap delay before the lookup is sent to the queue, where it then waits
  // behind the blocked work.
  driver->advance(KPFilterView::kTapDelay + 0.1);
  release.signal();
  // The empty block runs after the work queued before it, so the lookup has finished when sync
  // returns. The main thread has handled nothing in between, which is why the index must still be
  // 1.
  oZAppData::getAppData()->backgroundQueue().sync([] {});
  EXPECT_EQ(stack.currentLayerIndex(), 1) << "the selection changed off the main thread";
  settle();
  EXPECT_EQ(stack.currentLayerIndex(), 0);
  EXPECT_EQ(page()->currentEditingLayerID(), stack.layerAtIndex(0)->layerID());
  // The photo left live filtering with its filter baked in.
  const auto shown = testsupport::pixelsOf(photoLayer->image());
  const auto stored = testsupport::storedPixelsOf(*photoLayer);
  ASSERT_EQ(shown.size(), stored.size());
  // The photo is 160 by 120, so half of its 19200 pixels is the start of row 60, and 80 more is
  // column 80: the centre of the ellipse, where alpha is full.
  const size_t middle = shown.size() / 2 + 80;
  // Brightness 0.5 adds about half of 255, or 127. Red at column 80 was painted as 40 + 80 = 120,
  // so about 247 is expected, short of the clamp at 255.
  EXPECT_NEAR(shown[middle][0], std::min(255, stored[middle][0] + 127), 2);
}
