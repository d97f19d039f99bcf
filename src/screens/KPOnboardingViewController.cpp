/*
 * Runs a paged introduction in which six picture cards on a stage are laid as perspective quads,
 * and stores at the end that it was done. loadView() and viewDidLoad() create the views; after
 * that next() and swipe() go through changePage(), which moves the page control, crossfades the
 * text in doAnimationForPage() and animates the cards to the arrangement setupViewsForPage() gives
 * for that page. The page control holds the current page, so a layout pass can lay the cards again
 * at a new stage size. rectToQuad() supplies the matrix behind each card's placement.
 */
#include "screens/KPOnboardingViewController.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/ViewAnimator.h"
#include "screens/PageSwipes.h"
#include "screens/oZRatingCollector.h"

namespace ui = plat::ui;
using plat::Point;
using plat::Rect;
using plat::graphics::Color;
using ui::View;

namespace {

constexpr double kMinimumHomogeneous = 0.0001;
constexpr double kSide = 20;
constexpr double kButtonWidth = 100;
constexpr double kButtonHeight = 44;

// Row order of the page table: cards 1, 2, 3, 1b, 2b, 3b.
struct PagePlan {
  std::array<double, 6> alpha;
};

// One row for each of the pages 0 to 5, read by setupViewsForPage(), whose range check must match
// the number of rows. The third row, page 2, shows card 1b fully and 2b and 3b at 0.7, with the
// other three hidden.
constexpr PagePlan kAlphas[] = {
    {{1, 0, 0, 0, 0, 0}}, {{0, 0, 0, 0, 0, 1}}, {{0, 0, 0, 1, 0.7, 0.7}},
    {{1, 1, 1, 0, 0, 0}}, {{1, 1, 1, 0, 0, 0}}, {{1, 1, 0, 1, 0, 0}},
};

// A picture that can't be found becomes an empty image, so the view doesn't keep the one it had.
void setImage(ui::ImageView& view, const char* name) {
  view.setImage(oZUtility::imageNamed(name).value_or(plat::graphics::Image{}));
}

}  // namespace

// ---- Geometry

Rect KPOnboardingViewController::boundingBoxForQuad(Point topRight, Point topLeft, Point bottomLeft,
                                                    Point bottomRight) {
  // Only the extremes count, so the corners may come in any order and the quad may be skewed.
  // Corners (85, 30), (15, 30), (0, 100), (100, 100) give the box (0, 30, 100, 70).
  const double xs[] = {topRight.x, topLeft.x, bottomLeft.x, bottomRight.x};
  const double ys[] = {topRight.y, topLeft.y, bottomLeft.y, bottomRight.y};
  const auto [minX, maxX] = std::minmax_element(std::begin(xs), std::end(xs));
  const auto [minY, maxY] = std::minmax_element(std::begin(ys), std::end(ys));
  return {*minX, *minY, *maxX - *minX, *maxY - *minY};
}

// Finds the projective map that carries rect onto the quad, in two steps: the unit square onto the
// quad, then rect onto the unit square. sx and sy tell how far the quad is from a parallelogram;
// when both are 0 the map is affine and g and h stay 0.
ui::Transform3D KPOnboardingViewController::rectToQuad(Rect rect, Point tl, Point tr, Point bl, Point br) {
  // The unit square's corners (0,0), (1,0), (1,1), (0,1) onto tl, tr, br, bl.
  const double sx = tl.x - tr.x + br.x - bl.x;
  const double sy = tl.y - tr.y + br.y - bl.y;
  double a = tr.x - tl.x, b = br.x - tr.x, d = tr.y - tl.y, e = br.y - tr.y, g = 0, h = 0;
  if (sx != 0 || sy != 0) {
    const double dx1 = tr.x - br.x, dx2 = bl.x - br.x, dy1 = tr.y - br.y, dy2 = bl.y - br.y;
    const double den = dx1 * dy2 - dx2 * dy1;
    if (den != 0) {
      // g and h are the perspective terms. For the quad (15, 0), (85, 0), (0, 70), (100, 70),
      // given as tl, tr, bl, br, sx is 30, sy is 0 and den is -7000, so g = 0 and h = 2100 / -7000
      // = -0.3. The divisor thus falls from 1 at the top edge to 0.7 at the bottom, which makes
      // the bottom edge the wider one.
      g = (sx * dy2 - dx2 * sy) / den;
      h = (dx1 * sy - sx * dy1) / den;
    } else {
      plat::logWarning("Onboarding card: the quad has three corners in a line; laid as its parallelogram");
    }
    // With den at 0, g and h are still 0 here, so these lines give the plain parallelogram spanned
    // by tl, tr and bl.
    a = tr.x - tl.x + g * tr.x;
    b = bl.x - tl.x + h * bl.x;
    d = tr.y - tl.y + g * tr.y;
    e = bl.y - tl.y + h * bl.y;
  } else {
    b = bl.x - tl.x;
    e = bl.y - tl.y;
  }
  // Then the rectangle onto the unit square: u = (x - X) / W, v = (y - Y) / H.
  const double X = rect.x(), Y = rect.y();
  // An empty side counts as 1 to keep the divisions below finite.
  const double W = rect.width() != 0 ? rect.width() : 1, H = rect.height() != 0 ? rect.height() : 1;
  const double h11 = a / W, h12 = b / H, h13 = tl.x - a * X / W - b * Y / H;
  const double h21 = d / W, h22 = e / H, h23 = tl.y - d * X / W - e * Y / H;
  const double h31 = g / W, h32 = h / H;
  double h33 = 1 - g * X / W - h * Y / H;
  // Every entry is divided by h33 below, so it is kept at least 0.0001 away from 0 with its sign;
  // exactly 0 becomes -0.0001. For a rectangle at the origin h33 is 1 and nothing changes.
  if (std::abs(h33) < kMinimumHomogeneous) h33 = h33 > 0 ? kMinimumHomogeneous : -kMinimumHomogeneous;
  ui::Transform3D t;
  // The matrix is stored for row vectors: m11, m12 and m14 are the factors of x, m21, m22 and m24
  // those of y, and m41 and m42 the shift. The m14 and m24 entries carry the perspective.
  t.m11 = h11 / h33;
  t.m12 = h21 / h33;
  t.m14 = h31 / h33;
  t.m21 = h12 / h33;
  t.m22 = h22 / h33;
  t.m24 = h32 / h33;
  t.m41 = h13 / h33;
  t.m42 = h23 / h33;
  return t;
}

void KPOnboardingViewController::transformToFitQuad(Point topLeft, Point topRight, Point bottomLeft,
                                                    Point bottomRight, View& view) {
  const Rect box = boundingBoxForQuad(topRight, topLeft, bottomLeft, bottomRight);
  // The old transform has to go first, so that the frame set next is the plain box and the bounds
  // read below have its size.
  view.setTransform3D(ui::Transform3D::identity());
  view.setFrame(box);
  const Point shift{box.x(), box.y()};
  // The transform works from the card's own top left corner, so the corners are made relative to
  // the box. This relies on the anchor point (0, 0) that viewDidLoad() gives the cards.
  const auto moved = [&](Point p) { return Point{p.x - shift.x, p.y - shift.y}; };
  view.setTransform3D(
      rectToQuad(view.bounds(), moved(topLeft), moved(topRight), moved(bottomLeft), moved(bottomRight)));
}

// Lays the view as a trapezoid on its superview, like a sheet leaning back: the top edge comes
// down by tilt of the height and loses tilt / 2 of the width at each side, while a positive shift
// lifts the whole sheet. On a 100 by 100 stage, tilt 0.3 and shift 0.15 put the top edge at y = 15
// from x = 15 to 85, and the bottom edge at y = 85 over the full width. Without a superview
// nothing happens.
void KPOnboardingViewController::tilt3D(View& view, double tilt, double shift) {
  const auto stage = view.superview();
  if (!stage) return;
  const Rect b = stage->bounds();
  const double lift = shift * b.height();
  const double top = b.y() - lift + tilt * b.height();
  const double bottom = b.y() - lift + b.height();
  transformToFitQuad({b.x() + tilt / 2 * b.width(), top}, {b.x() + (1 - tilt / 2) * b.width(), top},
                     {b.x(), bottom}, {b.x() + b.width(), bottom}, view);
}

// ---- Loading

void KPOnboardingViewController::loadView() {
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  auto root = View::make<ui::LayoutCallbackView>([weakSelf] {
    if (auto self = std::static_pointer_cast<KPOnboardingViewController>(weakSelf.lock()))
      self->layoutViews();
  });
  root->setFrame({0, 0, 375, 667});
  root->setBackgroundColor(Color{0.08, 0.09, 0.11, 1});
  appNameView_ = View::make<ui::ImageView>();
  appNameView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  imageBalloons_ = View::make<ui::ImageView>();
  imageBalloons_->setContentMode(ui::ContentMode::ScaleAspectFit);
  imageView_ = View::make<ui::ImageView>();
  imageView_->setClipsToBounds(true);
  for (auto& label : mLabels) {
    label = View::make<ui::Label>();
    label->setNumberOfLines(0);
    label->setTextAlignment(plat::graphics::TextAlignment::Center);
    label->setTextColor(Color::white());
    label->setFont(plat::graphics::Font::systemFont(20));
  }
  permissionLabel_ = View::make<ui::Label>();
  permissionLabel_->setNumberOfLines(0);
  permissionLabel_->setTextAlignment(plat::graphics::TextAlignment::Center);
  permissionLabel_->setTextColor(Color::white());
  permissionLabel_->setFont(plat::graphics::Font::systemFont(17));
  permissionLabel_->setCornerRadius(10);
  permissionLabel_->setClipsToBounds(true);
  pageControl_ = View::make<ui::PageControl>();
  skipButton_ = View::make<ui::Button>(ui::ButtonType::System);
  skipButton_->addTargetActionForControlEvents(
      this, [this](ui::Control&) { skip(); }, ui::ControlEventTouchUpInside);
  nextButton_ = View::make<ui::Button>(ui::ButtonType::System);
  nextButton_->setTitleForState(L("NEXT"), ui::ControlStateNormal);
  nextButton_->addTargetActionForControlEvents(
      this, [this](ui::Control&) { next(); }, ui::ControlEventTouchUpInside);
  for (const auto& button : {skipButton_, nextButton_})
    button->setTitleFont(plat::graphics::Font::boldSystemFont(17));
  // The stage and the second label are added later, in viewDidLoad(), and so lie above these
  // views.
  for (const auto& child :
       std::initializer_list<std::shared_ptr<View>>{appNameView_, imageBalloons_, mLabels[0], pageControl_,
                                                    skipButton_, nextButton_, permissionLabel_})
    root->addSubview(child);
  setView(root);
}

void KPOnboardingViewController::viewDidLoad() {
  const auto root = view();
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  swipes_ = addPageSwipes(*root, [weakSelf](bool left) {
    if (auto self = std::static_pointer_cast<KPOnboardingViewController>(weakSelf.lock())) self->swipe(left);
  });
  const auto appData = oZAppData::getAppData();
  if (appData->isKovaVersion()) {
    setImage(*imageBalloons_, "LaunchScreenIcon");
    setImage(*appNameView_, "LaunchAppNameKova");
  } else {
    setImage(*imageBalloons_, "appBalloons");
  }
  const Color primary = oZSettings::getSettings().getSchemeColorPrimary();
  skipButton_->setTitleColorForState(primary, ui::ControlStateNormal);
  nextButton_->setTitleColorForState(primary, ui::ControlStateNormal);
  permissionLabel_->setBackgroundColor(primary);
  skipButton_->setTitleForState(L("SKIP"), ui::ControlStateNormal);
  std::string notice =
      L("Vorandel X needs to access your photos. Please grant the permission when prompted.");
  static constexpr std::string_view kName = "Vorandel X";
  const std::string edition = oZRatingCollector::editionDisplayName();
  // The search goes on behind the inserted text. From the same place it would never end for an
  // edition whose name contains the searched one. A translation without the name is left as it is.
  for (auto at = notice.find(kName); at != std::string::npos; at = notice.find(kName, at + edition.size()))
    notice.replace(at, kName.size(), edition);
  permissionLabel_->setText(notice);
  // The number of entries sets the number of dots, and doAnimationForPage() takes the last entry
  // as the final page. Its text is empty because the permission notice takes the label's place
  // there.
  mPageMessages = {L("Create stunning photos with layers, masking and other powerful tools!"),
                   L("Start with an ordinary photo"),
                   L("Use layers to blend with some other photos"),
                   L("Mask out unwanted area"),
                   L("Place it at the desired location"),
                   L("Spice it up with some effects"),
                   ""};
  pageControl_->setNumberOfPages(static_cast<int64_t>(mPageMessages.size()));
  permissionLabel_->setAlpha(0);
  root->addSubview(imageView_);
  root->addSubview(mLabels[1]);
  mLabels[1]->setAlpha(0);
  mLabels[0]->setText(mPageMessages[0]);
  mCurrentElementIndex = 0;
  imageView_->setAlpha(1);
  imageView_->setBackgroundColor(Color{0.3, 0.3, 0.3, 1});
  // This is the stacking order, each b card just above its partner, and it differs from the order
  // of cards(). On page 5 it puts 1b over card 1 and under card 2.
  std::shared_ptr<ui::ImageView>* order[] = {&animatingView1,  &animatingView1b, &animatingView2,
                                             &animatingView2b, &animatingView3,  &animatingView3b};
  const char* pictures[] = {"onBoarding1.png", "onBoarding1.png", "onBoarding2.png",
                            "onBoarding2.png", "onBoarding3.png", "onBoarding3.png"};
  for (size_t i = 0; i < std::size(order); ++i) {
    auto card = View::make<ui::ImageView>(imageView_->bounds());
    // Transforms then act from the top left corner, as transformToFitQuad() expects; around the
    // centre the cards would miss their quads.
    card->setAnchorPoint({0, 0});
    card->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    card->setContentMode(ui::ContentMode::ScaleToFill);
    setImage(*card, pictures[i]);
    if (i < 2) card->setBackgroundColor(Color{1, 1, 0, 1});
    imageView_->addSubview(card);
    *order[i] = card;
  }
  // The cards must exist by now and the stage needs its size before they are laid. The call after
  // this one is still needed, as layoutViews() lays them only when the stage size has changed.
  layoutViews();
  setupViewsForPage(0);
}

void KPOnboardingViewController::layoutViews() {
  if (!pageControl_) return;
  const Rect b = view()->bounds();
  // A root of 375 by 667 gives a stage of 335 by 251.25, as three quarters of the width is less
  // than 0.42 * 667 = 280.14. On 667 by 375 the width is capped at 520 and the height limit of
  // 157.5 applies.
  const double stageWidth = std::min({b.width() - 2 * kSide, 520.0});
  const double stageHeight = std::min(stageWidth * 0.75, b.height() * 0.42);
  // Read before the stage gets its new frame, for the comparison at the end.
  const Rect oldStage = imageView_->bounds();
  imageBalloons_->setFrame({b.width() - 70, 22, 50, 50});
  appNameView_->setFrame({b.width() / 2 - 100, 24, 200, 40});
  imageView_->setFrame({std::round((b.width() - stageWidth) / 2), 84, stageWidth, stageHeight});
  pageControl_->setFrame({0, b.height() - 110, b.width(), 20});
  skipButton_->setFrame({kSide, b.height() - 70, kButtonWidth, kButtonHeight});
  nextButton_->setFrame({b.width() - kSide - kButtonWidth, b.height() - 70, kButtonWidth, kButtonHeight});
  const Rect stage = imageView_->frame();
  // Both labels are as high as the room between the stage and the dots less 32.
  const double labelHeight = std::max(0.0, pageControl_->frame().y() - stage.maxY() - 32);
  for (const auto& label : mLabels)
    label->setFrame({kSide, stage.maxY() + 16, b.width() - 2 * kSide, labelHeight});
  permissionLabel_->setFrame({kSide, stage.maxY() + 16, b.width() - 2 * kSide, labelHeight});
  // The quads are computed in points of the stage and have to be redone when its size changes.
  // Before viewDidLoad() has made the cards there is nothing to lay.
  if (animatingView1 && imageView_->bounds().size != oldStage.size) setupViewsForPage(currentPage());
}

void KPOnboardingViewController::viewWillTransitionToSize(plat::Size size) {
  ViewController::viewWillTransitionToSize(size);
  layoutViews();
  setupViewsForPage(currentPage());
}

// ---- Pages

int KPOnboardingViewController::currentPage() const {
  return pageControl_ ? static_cast<int>(pageControl_->currentPage()) : 0;
}

// The columns of kAlphas and the shifts in setupViewsForPage() are matched to this order by index,
// so the three must change together.
std::array<std::shared_ptr<ui::ImageView>, 6> KPOnboardingViewController::cards() const {
  return {animatingView1, animatingView2, animatingView3, animatingView1b, animatingView2b, animatingView3b};
}

void KPOnboardingViewController::skip() {
  startNow();
}

void KPOnboardingViewController::next() {
  const int page = currentPage();
  if (page + 1 >= kPageCount) {
    startNow();
    return;
  }
  changePage(page + 1);
}

// A swipe past either end is ignored. Unlike next(), a swipe on the last page doesn't finish the
// introduction.
void KPOnboardingViewController::swipe(bool left) {
  const int page = currentPage();
  if (left && page + 1 < kPageCount) changePage(page + 1);
  if (!left && page > 0) changePage(page - 1);
}

void KPOnboardingViewController::changePage(int page) {
  // Set first because currentPage() reads it: a layout pass during the animation then lays the
  // cards for the new page.
  pageControl_->setCurrentPage(page);
  doAnimationForPage(page);
  ui::ViewAnimator::animateWithDuration(kPageAnimation, [this, page] { setupViewsForPage(page); });
}

// Both skipping and "START" end here. The flag is set and saved before the host is told, so it is
// stored whatever the host does next; without a host it is still saved.
void KPOnboardingViewController::startNow() {
  const auto appData = oZAppData::getAppData();
  appData->setOnboardingDone(true);
  appData->serializeAppData();
  if (auto host = delegate()) host->onboardingDone();
}

// Two labels share one place and take turns. With mCurrentElementIndex at 0, label 1 gets the new
// text and fades in while label 0 fades out, and the index becomes 1.
void KPOnboardingViewController::doAnimationForPage(int page) {
  if (page < 0 || page >= static_cast<int>(mPageMessages.size())) return;
  const bool last = page + 1 == static_cast<int>(mPageMessages.size());
  const auto& shown = mLabels[static_cast<size_t>(mCurrentElementIndex)];
  const auto& hidden = mLabels[static_cast<size_t>(1 - mCurrentElementIndex)];
  hidden->setText(mPageMessages[static_cast<size_t>(page)]);
  // The stage and the second label were added above the notice, so it has to be raised before it
  // fades in.
  if (last) view()->bringSubviewToFront(permissionLabel_);
  // The capture copies the two label pointers, so the swap of the index below can't affect the
  // running fade.
  ui::ViewAnimator::animateWithDuration(kPageAnimation, [this, last, shown, hidden] {
    permissionLabel_->setAlpha(last ? 1 : 0);
    skipButton_->setAlpha(last ? 0 : 1);
    nextButton_->setTitleForState(last ? L("START") : L("NEXT"), ui::ControlStateNormal);
    shown->setAlpha(0);
    hidden->setAlpha(1);
  });
  mCurrentElementIndex = 1 - mCurrentElementIndex;
}

void KPOnboardingViewController::setupViewsForPage(int page) {
  // The messages have one entry more than there are arrangements here, so on page 6 the cards stay
  // as page 5 left them.
  if (page < 0 || page > 5 || !animatingView1) return;
  const Rect b = imageView_->bounds();
  const Point tl{b.x(), b.y()}, tr{b.maxX(), b.y()}, bl{b.x(), b.maxY()}, br{b.maxX(), b.maxY()};
  const Rect small{b.x() + kSmallQuadLeft * b.width(), b.y() + kSmallQuadTop * b.height(),
                   kSmallQuadSide * b.width(), kSmallQuadSide * b.height()};
  const auto flat = [&](ui::ImageView& card) { transformToFitQuad(tl, tr, bl, br, card); };
  const auto flatSmall = [&](ui::ImageView& card) {
    transformToFitQuad({small.x(), small.y()}, {small.maxX(), small.y()}, {small.x(), small.maxY()},
                       {small.maxX(), small.maxY()}, card);
  };
  const auto all = cards();
  switch (page) {
    case 0:
      for (const auto& card : all) flat(*card);
      setImage(*animatingView1, "onBoarding8.jpg");
      break;
    case 1: {
      // Only 3b is visible here, at shift 0. The hidden 1b and 2b wait lower down at -0.5 and
      // -0.3, so the change to page 2 brings them up to 0 and 0.15 while 3b rises to 0.3, and the
      // stack spreads out.
      const double shifts[] = {0, 0.15, 0.3, -0.5, -0.3, 0};
      for (size_t i = 0; i < all.size(); ++i) tilt3D(*all[i], 0.3, shifts[i]);
      setImage(*animatingView3b, "onBoarding4.jpg");
      break;
    }
    case 2:
    case 3: {
      // Cards 1, 2 and 3 take the same places as 1b, 2b and 3b, so going between pages 2 and 3
      // swaps one set for the other by alpha alone.
      const double shifts[] = {0, 0.15, 0.3, 0, 0.15, 0.3};
      for (size_t i = 0; i < all.size(); ++i) tilt3D(*all[i], 0.3, shifts[i]);
      // Card 1b gets its picture again because page 5 gives it another, which would otherwise
      // remain when paging back.
      if (page == 2) {
        setImage(*animatingView1b, "onBoarding2.jpg");
        setImage(*animatingView2b, "onBoarding3.jpg");
        setImage(*animatingView3b, "onBoarding4.jpg");
      }
      break;
    }
    default:
      for (const auto& card :
           {animatingView1, animatingView2, animatingView1b, animatingView2b, animatingView3b})
        flat(*card);
      // Card 3 is visible on page 4 only, as a small picture over the flat ones; page 5 keeps its
      // place but hides it.
      flatSmall(*animatingView3);
      if (page == 5) setImage(*animatingView1b, "onBoarding1.jpg");
      break;
  }
  // Page 5 sets no pictures for cards 1 and 2 and shows those from here. That works because next()
  // and swipe() move one page at a time, so page 4 comes before it.
  if (page == 3 || page == 4) {
    setImage(*animatingView1, "onBoarding2.jpg");
    setImage(*animatingView2, "onBoarding5.png");
    setImage(*animatingView3, "onBoarding6.png");
  }
  const auto& alphas = kAlphas[page].alpha;
  for (size_t i = 0; i < all.size(); ++i) all[i]->setAlpha(alphas[i]);
  // Stays empty on pages 0, 1 and 5, which leave the backgrounds alone. Pages 2 and 4 clear them,
  // so the faint white of page 3 goes away in both directions.
  std::optional<Color> backgrounds;
  if (page == 2 || page == 4) backgrounds = Color::clear();
  if (page == 3) backgrounds = Color{1, 1, 1, 0.15};
  if (backgrounds)
    for (const auto& card : {animatingView1, animatingView2, animatingView3})
      card->setBackgroundColor(*backgrounds);
}
