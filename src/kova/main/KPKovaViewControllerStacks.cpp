// The Kova main screen's three stacks: screen layers, context-button sets
// and edit sections, with their chrome animations and the context buttons'
// events.

#include <map>

#include "classic/layers/KPLayerStackViewer.h"
#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "gpu/KPMetalImageView.h"
#include "kova/main/KPEditSection.h"
#include "kova/main/KPKovaViewController.h"
#include "kova/main/KPMainToolbar.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/oZVirtualScrollView.h"

namespace ui = plat::ui;
using plat::AffineTransform;
using plat::graphics::Color;

namespace {

// Keeps the screen's layers, button sets and sections on three stacks that move together.
// openSection pushes a screen layer and a button set, activates the section and puts it on the
// section stack; closeCurrentSection pops the first two at once and the section only when the
// layer's animation ends. Button events go to the delegate of the topmost set, which is either the
// section or the screen itself. animatingCount_ counts the running chrome animations and blocks
// the screen's own taps, while isUILayerAnimating_ blocks section toggles until a push or pop is
// over.
const AffineTransform kAbove = AffineTransform::translation(0, -KPKovaViewController::kChromeDrop);
const AffineTransform kBelow = AffineTransform::translation(0, KPKovaViewController::kChromeDrop);

// A screen layer may lack a toolbar or a bottom bar. This and the two setters below pass null
// through, so the animation blocks need no checks of their own.
std::shared_ptr<ui::View> viewOf(const std::shared_ptr<ui::ViewController>& controller) {
  return controller ? controller->view() : nullptr;
}

void setAlpha(const std::shared_ptr<ui::View>& view, double alpha) {
  if (view) view->setAlpha(alpha);
}

void setTransform(const std::shared_ptr<ui::View>& view, const AffineTransform& transform) {
  if (view) view->setTransform(transform);
}

// Maps the flat button index to its side: 0 to 2 are left, 3 to 5 are right, so 4 gives right[1].
// The index must be below 6.
const KPContextButtonSet::Button& buttonOfSet(const KPContextButtonSet& set, size_t index) {
  return index < 3 ? set.left[index] : set.right[index - 3];
}

void removeController(const std::shared_ptr<ui::ViewController>& controller) {
  if (!controller) return;
  controller->removeFromParentViewController();
  controller->view()->removeFromSuperview();
}

}  // namespace

// An unanimated change takes the same path with a duration of 0, so the completion still does the
// cleanup. `done` is called unchecked and must not be empty.
void KPKovaViewController::animateChrome(bool animated, const std::function<void()>& animations,
                                         std::function<void()> done) {
  ui::ViewAnimator::animateWithDuration(animated ? kChromeDuration : 0, animations,
                                        [done = std::move(done)](bool) { done(); });
}

void KPKovaViewController::fadeLayerStackViewer(double alpha) {
  if (layerStackViewer_) layerStackViewer_->view()->setAlpha(alpha);
}

// ---- Screen layers

void KPKovaViewController::pushUILayerAnimatedCompletion(KPScreenUILayer layer, bool animated,
                                                         std::function<void()> completion) {
  isUILayerAnimating_.set(true);
  // The old top is copied before the push: afterwards back() is the new layer, and a reference
  // into the vector could dangle.
  const std::optional<KPScreenUILayer> previous =
      pushedUILayers_.empty() ? std::nullopt : std::optional(pushedUILayers_.back());
  pushedUILayers_.push_back(layer);
  const auto top = viewOf(layer.topToolbar);
  if (top) {
    // The toolbar begins transparent and shifted up by kChromeDrop; the animation brings both back
    // to normal. The bottom bar does the same from below.
    top->setFrame(topAnimatingContainer_->bounds());
    top->setTransform(kAbove);
    top->setAlpha(0);
    topAnimatingContainer_->addSubview(top);
    addChildViewController(layer.topToolbar);
    layer.topToolbar->didMoveToParentViewController(this);
  }
  if (const auto& middle = layer.middleView) {
    // The middle view lies exactly over the canvas and becomes the scroll view's target. If it
    // cannot be inserted right above the canvas, it is added as the container's topmost view.
    middle->setFrame(imageView_ ? imageView_->frame() : containerView_->bounds());
    middle->setAlpha(0);
    if (!imageView_ || !containerView_->insertSubviewAboveSubview(middle, imageView_))
      containerView_->addSubview(middle);
    scrollView_->setTargetView(middle);
  }
  const auto bottom = viewOf(layer.bottomBar);
  if (bottom) {
    bottom->setFrame(bottomContainer_->bounds());
    bottom->setTransform(kBelow);
    bottom->setAlpha(0);
    bottomContainer_->addSubview(bottom);
    addChildViewController(layer.bottomBar);
    layer.bottomBar->didMoveToParentViewController(this);
  }
  setEnableContextMenu(layer.showContextMenu);
  // Raised before the animation and lowered in its completion. A counter is needed because a layer
  // push and a button change overlap when a section opens.
  animatingCount_.modify([](int64_t& count) { ++count; });
  animateChrome(
      animated,
      [&] {
        // The previous toolbar leaves only when the new layer brings its own; a layer without one
        // keeps the old toolbar in view. Middle view and bottom bar follow the same rule, and the
        // old bottom bar also needs hideOldBottomBar.
        if (top) {
          if (previous) {
            setTransform(viewOf(previous->topToolbar), kAbove);
            setAlpha(viewOf(previous->topToolbar), 0);
          }
          top->setAlpha(1);
          top->setTransform(AffineTransform::identity());
        }
        if (layer.middleView) {
          if (previous) setAlpha(previous->middleView, 0);
          layer.middleView->setAlpha(1);
        }
        if (bottom) {
          if (layer.hideOldBottomBar && previous && previous->bottomBar) {
            setTransform(viewOf(previous->bottomBar), kBelow);
            setAlpha(viewOf(previous->bottomBar), 0);
          }
          bottom->setAlpha(1);
          bottom->setTransform(AffineTransform::identity());
        }
        if (layer.hideLayerStack) fadeLayerStackViewer(0);
      },
      [weak = weakSelf(), completion = std::move(completion)] {
        // Count and flag are released before the caller's completion, so that it may start the
        // next push or toggle.
        if (const auto screen = weak.lock()) {
          screen->animatingCount_.modify([](int64_t& count) { --count; });
          screen->isUILayerAnimating_.set(false);
        }
        if (completion) completion();
      });
}

void KPKovaViewController::popUILayerAnimatedCompletion(bool animated, std::function<void()> completion) {
  // With nothing to pop the call ends here, and the completion is not run.
  if (pushedUILayers_.empty()) return;
  isUILayerAnimating_.set(true);
  // A copy, since the entry leaves the stack at once while its controllers and views must live
  // until the completion removes them.
  const KPScreenUILayer popped = pushedUILayers_.back();
  pushedUILayers_.pop_back();
  const std::optional<KPScreenUILayer> revealed =
      pushedUILayers_.empty() ? std::nullopt : std::optional(pushedUILayers_.back());
  const auto poppedTop = viewOf(popped.topToolbar);
  const auto poppedBottom = viewOf(popped.bottomBar);
  const auto revealedTop = revealed ? viewOf(revealed->topToolbar) : nullptr;
  const auto revealedBottom = revealed ? viewOf(revealed->bottomBar) : nullptr;
  const auto revealedMiddle = revealed ? revealed->middleView : nullptr;
  if (revealed) {
    setEnableContextMenu(revealed->showContextMenu);
    // The revealed toolbar is put above its place so that it can slide in, but only when the
    // popped layer had a toolbar that covered it.
    if (poppedTop && revealedTop) revealedTop->setTransform(kAbove);
    if (poppedTop && poppedBottom && revealed->hideOldBottomBar && revealedBottom)
      revealedBottom->setTransform(kBelow);
    if (revealedMiddle) {
      revealedMiddle->setFrame(imageView_ ? imageView_->frame() : containerView_->bounds());
      // The scroll view gets the revealed layer's view back as its target before the popped one is
      // removed.
      scrollView_->setTargetView(revealedMiddle);
      revealedMiddle->setNeedsDisplay();
    }
  }
  animatingCount_.modify([](int64_t& count) { ++count; });
  animateChrome(
      animated,
      [&] {
        for (const auto& view : {revealedTop, revealedBottom, revealedMiddle}) setAlpha(view, 1);
        for (const auto& view : {poppedTop, poppedBottom, popped.middleView}) setAlpha(view, 0);
        setTransform(revealedTop, AffineTransform::identity());
        setTransform(revealedBottom, AffineTransform::identity());
        setTransform(poppedTop, kAbove);
        // The drop is added to the bar's present transform, so a bar that is already shifted moves
        // on from where it is.
        if (poppedBottom) poppedBottom->setTransform(poppedBottom->transform().translatedBy(0, kChromeDrop));
        setTransform(revealedMiddle, AffineTransform::identity());
        // The layer viewer comes back unless the layer now on top hides it too; an empty stack
        // also brings it back.
        if (!revealed || !revealed->hideLayerStack) fadeLayerStackViewer(1);
      },
      [weak = weakSelf(), popped, revealedMiddle, completion = std::move(completion)] {
        if (const auto screen = weak.lock()) screen->animatingCount_.modify([](int64_t& count) { --count; });
        removeController(popped.topToolbar);
        removeController(popped.bottomBar);
        if (popped.middleView) popped.middleView->removeFromSuperview();
        if (revealedMiddle) revealedMiddle->setNeedsDisplay();
        // Cleared only after the popped views are gone and just before the completion.
        // closeCurrentSection relies on this: its continuation may open another section from
        // there.
        if (const auto screen = weak.lock()) screen->isUILayerAnimating_.set(false);
        if (completion) completion();
      });
}

// ---- Context buttons

void KPKovaViewController::pushContextButtonsAnimated(KPContextButtonSet set, bool animated) {
  // The set is moved into the stack first, so the later lines must read it from back() and not
  // from the parameter.
  pushedContextButtons_.push_back(std::move(set));
  applyContextButtonsAnimated(pushedContextButtons_.back(), animated);
  contextButonDelegate_ = pushedContextButtons_.back().delegate;
}

void KPKovaViewController::popContextButtonsAnimated(bool animated) {
  if (pushedContextButtons_.empty()) return;
  pushedContextButtons_.pop_back();
  // Popping the last set leaves the buttons' look and the delegate as they were. Events then stop,
  // because the handlers return while the stack is empty.
  if (pushedContextButtons_.empty()) return;
  applyContextButtonsAnimated(pushedContextButtons_.back(), animated);
  contextButonDelegate_ = pushedContextButtons_.back().delegate;
}

// Changes only the look. The stack and the delegate stay, so events still carry the ID of the
// topmost pushed set.
void KPKovaViewController::setContextButtonsAnimated(const KPContextButtonSet& set, bool animated) {
  applyContextButtonsAnimated(set, animated);
}

void KPKovaViewController::applyContextButtonsAnimated(const KPContextButtonSet& set, bool animated) {
  animatingCount_.modify([](int64_t& count) { ++count; });
  // The add-layer button belongs to the root set, and only while no layer viewer exists.
  const double addLayerAlpha = set.ID == rootContextButtonSetID && !layerStackViewer_ ? 1 : 0;
  // Lined up with the button indices: only buttons 4 and 5 have captions.
  const std::array<std::shared_ptr<ui::Label>, 6> captions{
      nullptr, nullptr, nullptr, nullptr, rightButton2Label_, rightButton3Label_};
  animateChrome(
      animated,
      [&] {
        for (size_t i = 0; i < contextButtons_.size(); ++i) {
          auto& button = *contextButtons_[i];
          const auto& look = buttonOfSet(set, i);
          // A slot without an icon is made transparent but keeps its old image; a slot with one is
          // also enabled again.
          if (look.iconName) {
            button.setImagesAreTemplates(true);
            button.setImageForState(oZUtility::imageNamed(*look.iconName), ui::ControlStateNormal);
            button.setAlpha(1);
            button.setEnabled(true);
          } else {
            button.setAlpha(0);
          }
          button.setBackgroundColor(look.color.value_or(contextButtonColor()));
          if (const auto& label = captions[i]) {
            if (look.title) label->setAttributedText(KPKovaViewController::caption(*look.title));
            label->setAlpha(look.title ? 1 : 0);
          }
        }
        // Each applied set hides the accept button, so showAcceptButton(true) has to come after
        // the push or pop.
        acceptButton_->setAlpha(0);
        addLayerButton_->setAlpha(addLayerAlpha);
        addLayerLabel_->setAlpha(addLayerAlpha);
      },
      [weak = weakSelf()] {
        if (const auto screen = weak.lock()) screen->animatingCount_.modify([](int64_t& count) { --count; });
      });
}

void KPKovaViewController::showAcceptButton(bool show) {
  ui::ViewAnimator::animateWithDuration(kChromeDuration, [&] { acceptButton_->setAlpha(show ? 1 : 0); });
}

void KPKovaViewController::highlightContextButton(int64_t button) {
  // This numbering counts the accept button as 3, between the two groups, so the right-hand
  // buttons 4, 5 and 6 map to indices 3, 4 and 5. It differs from the index that the delegates
  // receive.
  static const std::map<int64_t, size_t> kContextIndex{{0, 0}, {1, 1}, {2, 2}, {4, 3}, {5, 4}, {6, 5}};
  std::shared_ptr<ui::Button> target;
  if (button == 3) {
    target = acceptButton_;
  } else if (const auto found = kContextIndex.find(button); found != kContextIndex.end()) {
    target = contextButtons_[found->second];
  }
  // An unknown number leaves the target null, and a button outside the view tree has no parent for
  // the disc; both end the call.
  const auto parent = target ? target->superview() : nullptr;
  if (!parent) return;
  auto disc = ui::View::make<ui::View>(target->frame());
  disc->setBackgroundColor(Color{0, 1, 0, 1});
  // Half the width as radius turns a square button's frame into a circle: 38 gives 19.
  disc->setCornerRadius(target->frame().size.width / 2);
  disc->setAlpha(0);
  parent->addSubview(disc);
  // The disc fades in, then out, and is removed at the end. The blocks hold it by shared pointer
  // throughout.
  ui::ViewAnimator::animateWithDuration(
      kChromeDuration, [disc] { disc->setAlpha(1); },
      [disc](bool) {
        ui::ViewAnimator::animateWithDuration(
            kChromeDuration, [disc] { disc->setAlpha(0); }, [disc](bool) { disc->removeFromSuperview(); });
      });
}

// Finds the sender by address. The accept button is not in this array and gives nullopt, which
// contextButtonReleasedInside uses to tell it apart.
std::optional<size_t> KPKovaViewController::contextButtonIndex(const ui::Control& sender) const {
  for (size_t i = 0; i < contextButtons_.size(); ++i) {
    if (contextButtons_[i].get() == &sender) return i;
  }
  return std::nullopt;
}

void KPKovaViewController::contextButtonPressed(ui::Control& sender) {
  if (pushedContextButtons_.empty()) return;
  const auto index = contextButtonIndex(sender);
  // The delegate is held weakly; if its section is already gone, the touch is dropped.
  const auto receiver = contextButonDelegate_.lock();
  if (index && receiver)
    receiver->contextButtonTouchedDown(static_cast<int64_t>(*index), pushedContextButtons_.back().ID);
}

void KPKovaViewController::contextButtonReleasedInside(ui::Control& sender) {
  if (pushedContextButtons_.empty()) return;
  // The ID is taken before the delegate is called, since a tap may close a section and change the
  // stack.
  const int64_t setID = pushedContextButtons_.back().ID;
  const auto index = contextButtonIndex(sender);
  const auto receiver = contextButonDelegate_.lock();
  if (!receiver) return;
  if (index) {
    receiver->contextButtonTapped(static_cast<int64_t>(*index), setID);
  } else if (&sender == acceptButton_.get()) {
    receiver->acceptButtonTapped(setID);
  }
}

void KPKovaViewController::contextButtonReleasedOutside(ui::Control& sender) {
  if (pushedContextButtons_.empty()) return;
  const auto index = contextButtonIndex(sender);
  const auto receiver = contextButonDelegate_.lock();
  if (index && receiver)
    receiver->contextButtonReleasedOutside(static_cast<int64_t>(*index), pushedContextButtons_.back().ID);
}

// The screen's own sets: undo, redo and the transform and mask toggles.
void KPKovaViewController::contextButtonTapped(int64_t index, int64_t) {
  // Taps are ignored while any counted chrome animation runs, undo and redo included.
  if (animatingCount_.get() > 0) return;
  switch (index) {
    case 0:
      undo();
      break;
    case 1:
      redo();
      break;
    case 4:
      toggleTransformSection();
      break;
    case 5:
      toggleMaskSection();
      break;
    // Indices 2 and 3 have no icon in the sets built by sectionButtonSet, so nothing is tied to
    // them.
    default:
      break;
  }
}

void KPKovaViewController::acceptButtonTapped(int64_t setID) {
  const auto section = currentSection();
  // Transform and mask sets name the screen as delegate, so the accept tap arrives here first. It
  // is passed on only to a mask section that is itself a button delegate.
  if (!section || section->sectionType() != KPSectionType::mask) return;
  if (const auto receiver = std::dynamic_pointer_cast<KPContextButtonDelegate>(section))
    receiver->acceptButtonTapped(setID);
}

// ---- Sections

KPContextButtonSet KPKovaViewController::sectionButtonSet(KPSectionType type,
                                                          const std::shared_ptr<KPEditSection>& section) {
  KPContextButtonSet set;
  set.left[0].iconName = "undo";
  set.left[1].iconName = "redo";
  const Color primary = oZSettings::getSettings().getSchemeColorPrimary();
  if (type == KPSectionType::filter) {
    set.ID = filterContextButtonSetID;
    // The filter section receives its own taps. If it is not a button delegate, the cast gives
    // null and its buttons do nothing.
    set.delegate = std::dynamic_pointer_cast<KPContextButtonDelegate>(section);
    set.right[1] = {"reset", L("Reset"), std::nullopt};
    set.right[2] = {"compareImage", L("Compare"), std::nullopt};
    return set;
  }
  // Every type other than filter and transform gets the mask set's ID and look.
  const bool transform = type == KPSectionType::transform;
  set.ID = transform ? transformContextButtonSetID : maskContextButtonSetID;
  set.delegate = std::static_pointer_cast<KPContextButtonDelegate>(self());
  // right[1] and right[2] are buttons 4 and 5, the ones contextButtonTapped turns into section
  // toggles. The open section's button carries the primary colour: Move for transform, Erase for
  // mask.
  set.right[1] = {"scaleMoveAndRotate", L("Move"), transform ? std::optional(primary) : std::nullopt};
  set.right[2] = {"mainTabEraser", L("Erase"), transform ? std::nullopt : std::optional(primary)};
  return set;
}

void KPKovaViewController::openSection(KPSectionType type) {
  const auto& factories = sectionFactories();
  const auto factory = factories.find(type);
  // Checked before the current section is hidden, so asking for a section without a factory
  // changes nothing on screen.
  if (factory == factories.end()) {
    plat::logInfo("The {} section is not part of the Kova screen yet", KPEditSection::sectionName(type));
    return;
  }
  if (const auto current = currentSection()) current->hide();
  auto section = factory->second(self());
  if (!section) {
    plat::logError("The {} section could not be made", KPEditSection::sectionName(type));
    return;
  }
  // Made current before the push, so code that asks for currentSection() during the opening
  // already gets the new one.
  currentSection_.set(section);
  section->setDelegate(std::static_pointer_cast<KPEditSectionDelegate>(self()));
  section->recordSectionForCrashReports();
  // No top toolbar is given, so the toolbar beneath stays in view.
  pushUILayerAnimatedCompletion(
      {nullptr, section->sectionView(), section->bottomPanel(), false, false, type == KPSectionType::filter},
      true, {});
  pushContextButtonsAnimated(sectionButtonSet(type, section), true);
  // Activated once its view and buttons are in place. The set just pushed has hidden the accept
  // button, so a section that wants it can show it from here on.
  section->activate();
  pushedSections_.push_back(std::move(section));
}

void KPKovaViewController::openTransformSection() {
  openSection(KPSectionType::transform);
}

void KPKovaViewController::openMaskSection() {
  openSection(KPSectionType::mask);
}

void KPKovaViewController::toggleTransformSection() {
  toggleSection(KPSectionType::transform);
}

void KPKovaViewController::toggleMaskSection() {
  toggleSection(KPSectionType::mask);
}

void KPKovaViewController::toggleFilterSection() {
  toggleSection(KPSectionType::filter);
}

void KPKovaViewController::toggleSection(KPSectionType type) {
  const auto current = currentSection();
  // A toggle during a push or pop is dropped: until a pop completes, the closing section still
  // counts as current and could be closed twice.
  if (isUILayerAnimating_.get() || !current) return;
  const auto shown = current->sectionType();
  // Transform and mask replace each other. With transform shown, asking for mask closes transform
  // first and then opens mask; asking for transform again just closes it. Any other pair, such as
  // filter shown and transform asked for, stacks the new section on top.
  const bool partners = (type == KPSectionType::transform && shown == KPSectionType::mask) ||
                        (type == KPSectionType::mask && shown == KPSectionType::transform);
  if (shown == type) {
    closeCurrentSection({});
  } else if (partners) {
    auto weak = weakSelf();
    closeCurrentSection([weak, type] {
      if (const auto screen = weak.lock()) screen->openSection(type);
    });
  } else {
    openSection(type);
  }
}

// `then` runs in place of the revealed section's show when the close is
// part of a switch.
void KPKovaViewController::closeCurrentSection(std::function<void()> then) {
  const auto closing = currentSection();
  if (!closing || pushedSections_.empty()) {
    plat::logError("No section to close (sections on the stack: {})", pushedSections_.size());
    return;
  }
  // close() runs at once, while the views are still there; didClose() follows when they have been
  // removed. The completion holds the section itself, so it lives that long even after leaving the
  // stack.
  closing->close();
  popContextButtonsAnimated(true);
  popUILayerAnimatedCompletion(true, [weak = weakSelf(), closing, then = std::move(then)] {
    closing->didClose();
    const auto screen = weak.lock();
    if (!screen) return;
    auto& sections = screen->pushedSections_;
    if (!sections.empty()) sections.pop_back();
    // The revealed section, or null, becomes current before `then` or show runs, as both work from
    // the current section.
    screen->currentSection_.set(sections.empty() ? nullptr : sections.back());
    if (then) {
      then();
    } else if (const auto revealed = screen->currentSection()) {
      revealed->show();
    }
  });
}

void KPKovaViewController::sectionFinished(KPEditSection& section) {
  const auto current = currentSection();
  // Only the current section may end itself. Its type then equals the shown one, so the toggle
  // below takes the closing branch; during an animation the toggle ignores the request.
  if (current.get() != &section) return;
  switch (section.sectionType()) {
    case KPSectionType::transform:
      toggleTransformSection();
      break;
    case KPSectionType::mask:
      toggleMaskSection();
      break;
    case KPSectionType::filter:
      toggleFilterSection();
      break;
    case KPSectionType::none:
    case KPSectionType::editor:
      break;
  }
}

void KPKovaViewController::undo() {
  // The screen keeps no history of its own: undo and redo go to the current section and do nothing
  // without one.
  if (const auto section = currentSection()) section->undo();
}

void KPKovaViewController::redo() {
  if (const auto section = currentSection()) section->redo();
}

void KPKovaViewController::setViewLayerButtonEnabled(bool enabled) {
  mainToolbar_->setViewLayerEnabled(enabled);
  // The corner button follows viewOnlyLayer and not `enabled`, so it can stay visible while the
  // toolbar's button is disabled.
  cornerButton_->setAlpha(oZAppData::getAppData()->viewOnlyLayer() ? 1 : 0);
}
