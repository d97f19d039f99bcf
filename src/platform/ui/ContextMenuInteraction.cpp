#include "platform/ui/ContextMenuInteraction.h"

#include <algorithm>

#include "platform/ui/Button.h"
#include "platform/ui/ContextMenuConfiguration.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/KeyCommands.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/TargetedPreview.h"
#include "platform/ui/TouchCatcherView.h"
#include "platform/ui/Window.h"

namespace plat::ui {

namespace {

constexpr double kMargin = 8;

// Where a span of `length` starting at `start` begins once moved inside
// low..high less the margins; one longer than that room starts at the low margin.
double startInside(double start, double length, double low, double high) {
  const double first = low + kMargin;
  return std::clamp(start, first, std::max(first, high - kMargin - length));
}

const graphics::Color kDestructive{1, 0.23, 0.19, 1};

}  // namespace

// The press begins only where the delegate has a menu to offer.
class ContextMenuInteraction::PressGate : public GestureRecognizerDelegate {
 public:
  explicit PressGate(ContextMenuInteraction& owner) : owner_(owner) {}
  bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override {
    auto delegate = owner_.delegate();
    auto view = owner_.view();
    if (!delegate || !view) return false;
    owner_.pending_ = delegate->contextMenuInteractionConfigurationForMenuAtLocation(
        owner_, recognizer.locationInView(view.get()));
    return owner_.pending_ != nullptr;
  }

 private:
  ContextMenuInteraction& owner_;
};

ContextMenuInteraction::ContextMenuInteraction(
    const std::shared_ptr<ContextMenuInteractionDelegate>& delegate)
    : delegate_(delegate) {}

ContextMenuInteraction::~ContextMenuInteraction() {
  if (menuView_) menuView_->removeFromSuperview();
  if (backdrop_) backdrop_->removeFromSuperview();
  if (previewView_) previewView_->removeFromSuperview();
  if (auto view = view_.lock(); view && press_) view->removeGestureRecognizer(press_);
}

void ContextMenuInteraction::attachToView(const std::shared_ptr<View>& view) {
  if (auto old = view_.lock(); old && press_) old->removeGestureRecognizer(press_);
  view_ = view;
  if (!view) return;
  press_ = GestureRecognizer::make<LongPressGestureRecognizer>([this](GestureRecognizer& recognizer) {
    if (recognizer.state() != GestureState::Began || !pending_) return;
    if (auto target = view_.lock())
      presentMenuAtLocation(std::move(pending_), recognizer.locationInView(target.get()));
  });
  gate_ = std::make_shared<PressGate>(*this);
  press_->setDelegate(gate_);
  view->addGestureRecognizer(press_);
}

std::shared_ptr<View> ContextMenuInteraction::makeMenuView(const Menu& menu) {
  auto panel = View::make<View>();
  panel->setBackgroundColor(graphics::Color{0.97, 0.97, 0.97, 0.98});
  panel->setCornerRadius(13);
  panel->setClipsToBounds(true);
  double y = 0;
  if (!menu.title().empty()) {
    auto title = View::make<Label>(Rect{16, 0, kWidth - 32, 32});
    title->setFont(graphics::Font::systemFont(13));
    title->setTextColor({0.43, 0.43, 0.45, 1});
    title->setText(menu.title());
    panel->addSubview(title);
    y += 32;
  }
  std::weak_ptr<ContextMenuInteraction> weakSelf = weak_from_this();
  for (const auto& action : menu.children()) {
    auto row = View::make<Button>(ButtonType::System, Rect{0, y, kWidth, kRowHeight});
    row->setTitleForState(action->title(), ControlStateNormal);
    if (action->isDestructive()) row->setTintColor(kDestructive);
    row->setEnabled(!action->isDisabled());
    std::weak_ptr<MenuAction> weakAction = action;
    row->addTargetActionForControlEvents(
        this,
        [weakSelf, weakAction](Control&) {
          auto self = weakSelf.lock();
          auto chosen = weakAction.lock();  // held across the dismissal that frees the menu
          if (self) self->dismissMenu();
          if (chosen) chosen->perform();
        },
        ControlEventTouchUpInside);
    panel->addSubview(row);
    y += kRowHeight;
  }
  panel->setFrame({0, 0, kWidth, y});
  return panel;
}

bool ContextMenuInteraction::presentMenuAtLocation(
    const std::shared_ptr<ContextMenuConfiguration>& configuration, Point location) {
  auto view = view_.lock();
  Window* window = view ? view->window() : nullptr;
  auto menu = configuration ? configuration->makeMenu() : nullptr;
  if (!window || !menu) return false;
  dismissMenu();
  shown_ = configuration;
  shownMenu_ = menu;
  locationInWindow_ = view->convertPointToView(location, nullptr);
  menuView_ = makeMenuView(*menu);
  const Rect bounds = window->bounds();
  std::weak_ptr<ContextMenuInteraction> weakSelf = weak_from_this();
  backdrop_ = View::make<TouchCatcherView>(
      [weakSelf] {
        if (auto self = weakSelf.lock()) self->dismissMenu();
      },
      bounds);
  backdrop_->setBackgroundColor(graphics::Color::black(0.2));
  window->addSubview(backdrop_);
  showPreview(*window);
  menuView_->setFrame(menuFrameInWindow(bounds, locationInWindow_, menuView_->frame().size));
  window->addSubview(menuView_);
  KeyCommands::setCloseAction(menuView_, [weakSelf] {
    if (auto self = weakSelf.lock()) self->dismissMenu();
  });
  return true;
}

Point ContextMenuInteraction::locationInView(const View* view) const {
  auto host = view_.lock();
  Window* window = host ? host->window() : nullptr;
  if (!view || !window) return locationInWindow_;
  return view->convertPointFromView(locationInWindow_, window);
}

void ContextMenuInteraction::showPreview(Window& window) {
  auto delegate = delegate_.lock();
  auto preview =
      delegate ? delegate->contextMenuInteractionPreviewForHighlightingMenuWithConfiguration(*this, *shown_)
               : nullptr;
  if (!preview || !preview->view()) return;
  previewView_ = preview->view();
  const auto container = preview->container();
  const Point center =
      container ? container->convertPointToView(preview->center(), nullptr) : preview->center();
  const Size size = previewView_->bounds().size;
  previewView_->setFrame({center.x - size.width / 2, center.y - size.height / 2, size.width, size.height});
  window.addSubview(previewView_);
}

// Under a preview that is on screen (over it when there is no room below),
// else at the pressed point; always inside the window's margins.
Rect ContextMenuInteraction::menuFrameInWindow(Rect bounds, Point at, Size size) const {
  Point origin = at;
  if (previewView_) {
    const Rect preview = previewView_->frame();
    const bool onScreen = preview.maxX() > bounds.minX() && preview.minX() < bounds.maxX() &&
                          preview.maxY() > bounds.minY() && preview.minY() < bounds.maxY();
    if (onScreen) {
      origin.x = preview.midX() - size.width / 2;
      const bool roomBelow = preview.maxY() + kMargin + size.height <= bounds.maxY() - kMargin;
      origin.y = roomBelow ? preview.maxY() + kMargin : preview.minY() - kMargin - size.height;
    }
  }
  return {startInside(origin.x, size.width, bounds.minX(), bounds.maxX()),
          startInside(origin.y, size.height, bounds.minY(), bounds.maxY()), size.width, size.height};
}

void ContextMenuInteraction::dismissMenu() {
  if (!menuView_) return;
  menuView_->removeFromSuperview();
  backdrop_->removeFromSuperview();
  if (previewView_) previewView_->removeFromSuperview();
  menuView_.reset();
  backdrop_.reset();
  previewView_.reset();
  // The chosen action may still be running; it is kept alive by its caller.
  shownMenu_.reset();
  auto shown = std::move(shown_);
  if (auto delegate = delegate_.lock(); delegate && shown) {
    delegate->contextMenuInteractionWillEndForConfiguration(*this, *shown);
  }
}

}  // namespace plat::ui
