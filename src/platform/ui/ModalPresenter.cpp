/*
 * Puts one controller's view over another's in the window and takes it off again. present checks
 * the request, picks a presentation controller, adds a container to the window, links the two
 * controllers and starts a transition; dismiss undoes this in a transition of its own. Both leave
 * the finishing to a closure given to the TransitionContext, which hears whether the transition
 * completed and either settles the new state or restores the old one. The controllers' own fields
 * carry the state between calls, and their beingPresented_ and beingDismissed_ flags decide
 * whether a later request is refused, dropped or postponed.
 */
#include "platform/ui/ModalPresenter.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ModalTransitionAnimator.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/PresentationControllerDelegate.h"
#include "platform/ui/TouchCatcherView.h"
#include "platform/ui/TransitionContext.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewControllerTransitioningDelegate.h"
#include "platform/ui/Window.h"

namespace plat::ui {

namespace {

// Goes by the kind of device, not by the window's width.
bool isCompact(const Window& window) {
  return window.screen().idiom() == InterfaceIdiom::Phone;
}

// The style after adapting to the screen.
ModalPresentationStyle adaptedStyle(ViewController& presented, const Window& window,
                                    const std::shared_ptr<PresentationController>& presentation) {
  const ModalPresentationStyle style = presented.modalPresentationStyle();
  const bool adapts = style == ModalPresentationStyle::Popover || style == ModalPresentationStyle::FormSheet;
  if (!adapts || !isCompact(window)) return style;
  // The delegate's choice wins; without a presentation, a delegate or a choice, the style becomes
  // full screen.
  if (presentation) {
    if (auto delegate = presentation->delegate()) {
      if (auto chosen = delegate->adaptivePresentationStyleForPresentationController(*presentation))
        return *chosen;
    }
  }
  return ModalPresentationStyle::FullScreen;
}

// Takes the controller from the transitioning delegate for a custom style, or from the presented
// controller for a popover. Where neither gives one, a plain PresentationController with the
// adapted style is made. The result is linked to both view controllers before it is returned.
std::shared_ptr<PresentationController> makePresentationController(
    ViewController& presenting, const std::shared_ptr<ViewController>& presented, const Window& window) {
  auto presentingShared = presenting.shared_from_this();
  std::shared_ptr<PresentationController> presentation;
  const ModalPresentationStyle asked = presented->modalPresentationStyle();
  if (asked == ModalPresentationStyle::Custom) {
    if (auto delegate = presented->transitioningDelegate()) {
      presentation =
          delegate
              ->presentationControllerForPresentedViewControllerPresentingViewControllerSourceViewController(
                  presented, presentingShared, presenting);
    }
  } else if (asked == ModalPresentationStyle::Popover) {
    presentation = presented->popoverPresentationController();
  }
  const ModalPresentationStyle style = adaptedStyle(*presented, window, presentation);
  // A popover that adapted to another style cannot keep its popover controller. On a phone whose
  // delegate makes no choice, for example, it is replaced by a plain full screen one.
  if (!presentation ||
      (asked == ModalPresentationStyle::Popover && style != ModalPresentationStyle::Popover)) {
    // The delegate moves to the replacement, so it still hears about dismissal.
    auto delegate = presentation ? presentation->delegate() : nullptr;
    presentation = PresentationController::make<PresentationController>(presented, presentingShared);
    presentation->setPresentationStyle(style);
    presentation->setDelegate(delegate);
  }
  presentation->setPresentedViewController(presented);
  presentation->setPresentingViewController(presentingShared);
  return presentation;
}

// The view over the window that holds a presented view; it tells the
// presentation controller around each of its layout passes.
class PresentationContainerView : public TouchCatcherView {
 protected:
  // The weak pointer keeps the container from holding its presentation controller alive.
  PresentationContainerView(std::function<void()> onTap, std::weak_ptr<PresentationController> presentation)
      : TouchCatcherView(std::move(onTap)), presentation_(std::move(presentation)) {}

  // Locked once for the whole pass, so the controller told before the layout is still there to be
  // told after it.
  void layoutSubviews() override {
    const auto presentation = presentation_.lock();
    if (presentation) presentation->containerViewWillLayoutSubviews();
    TouchCatcherView::layoutSubviews();
    if (presentation) presentation->containerViewDidLayoutSubviews();
  }

 private:
  std::weak_ptr<PresentationController> presentation_;
};

// The context lives while its transition runs and is let go once the
// call that ended it has returned.
void releaseLater(std::shared_ptr<TransitionContext> context) {
  // The posted block does nothing itself; it holds a reference until the run loop drops it.
  // Freeing the context at once could destroy the closure that is still running.
  if (context) RunLoop::main().perform([context = std::move(context)] {});
}

}  // namespace

// Returns false for a refused request, in which case the completion is not run and nothing has
// been changed.
bool ModalPresenter::present(ViewController& presenting, const std::shared_ptr<ViewController>& presented,
                             bool animated, Completion completion) {
  if (!presented || presented.get() == &presenting) return false;
  // The presenter carries beingDismissed_ too while the controller it presented is leaving, so a
  // new presentation has to wait for that to end.
  if (presenting.presented_ || presenting.beingDismissed_) {
    logError("ModalPresenter : refused, the controller already presents one");
    return false;
  }
  // A controller has one place at a time: neither one already presented nor a child of another
  // controller can be presented.
  if (presented->presentingViewController() || presented->parentViewController()) {
    logError("ModalPresenter : refused, the controller is already shown elsewhere");
    return false;
  }
  // Asking isViewLoaded first avoids loading a view merely to find that it has no window.
  Window* window = presenting.isViewLoaded() ? presenting.view()->window() : nullptr;
  if (!window) {
    logError("ModalPresenter : refused, the presenting controller's view is not in a window");
    return false;
  }
  auto presentation = makePresentationController(presenting, presented, *window);
  // Holds the presented view over the window; catches touches that miss it.
  std::weak_ptr<PresentationController> weakPresentation = presentation;
  // The tap closure holds the presentation weakly, so a tap after its release does nothing.
  auto container = View::make<PresentationContainerView>(
      [weakPresentation] {
        if (auto shown = weakPresentation.lock()) ModalPresenter::containerTapped(*shown);
      },
      weakPresentation);
  container->setFrame(presentation->containerFrameInWindow(*window));
  container->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  window->addSubview(container);
  presentation->setContainerView(container);
  // Sheets dim what they cover; sheets and popovers have rounded corners.
  const ModalPresentationStyle style = presentation->presentationStyle();
  if (style == ModalPresentationStyle::FormSheet) container->setBackgroundColor(graphics::Color::black(0.4));
  if (style == ModalPresentationStyle::FormSheet || style == ModalPresentationStyle::Popover) {
    presented->view()->setCornerRadius(10);
    presented->view()->setClipsToBounds(true);
  }

  auto presentingShared = presenting.shared_from_this();
  // The links are in place before any callback below runs, so delegates and presentation
  // controllers see the finished relationship.
  presenting.presented_ = presented;
  presented->presenting_ = presentingShared;
  presented->presentationController_ = presentation;
  // Stays set until the closure below runs. Meanwhile dismiss postpones its work and
  // followWindowSize leaves the frames alone.
  presented->beingPresented_ = true;

  const bool hidesPresenter = presentation->shouldRemovePresentersView();
  // Called for its side effect: the view is loaded before the appearance calls begin.
  presented->view();
  // The presenter gets appearance calls only if its view is to be hidden; under a sheet that
  // leaves it visible, it never disappears.
  if (hidesPresenter) presenting.beginAppearanceTransition(false, animated);
  presented->beginAppearanceTransition(true, animated);

  std::shared_ptr<ViewControllerAnimatedTransitioning> animator;
  if (auto delegate = presented->transitioningDelegate()) {
    animator = delegate->animationControllerForPresentedControllerPresentingControllerSourceController(
        *presented, presenting, presenting);
  }
  // The built-in animator stands in when an animated presentation got none from the delegate. With
  // no animator at all, the view is placed directly further down.
  if (!animator && animated) {
    animator = std::make_shared<ModalTransitionAnimator>(presented->modalTransitionStyle(), true);
  }

  // The closure holds both controllers, the presentation and the container, so they outlive the
  // transition. As presented also holds the context through transition_, they keep each other
  // alive until the closure moves transition_ out.
  auto context = std::make_shared<TransitionContext>(
      container, presentingShared, presented, animated,
      [presentation, presentingShared, presented, hidesPresenter, animator,
       completion = std::move(completion), container](bool didComplete) {
        presentation->presentationTransitionDidEnd(didComplete);
        presented->beingPresented_ = false;
        releaseLater(std::move(presented->transition_));
        if (!didComplete) {
          // Back to how things were before the presentation.
          container->removeFromSuperview();
          presented->view()->removeFromSuperview();
          presentingShared->presented_.reset();
          presented->presenting_.reset();
          presented->presentationController_.reset();
          // Reverses the appearance begun earlier, so a controller told that it would appear is
          // also told that it disappeared.
          presented->beginAppearanceTransition(false, false);
          presented->endAppearanceTransition();
          if (hidesPresenter) {
            presentingShared->beginAppearanceTransition(true, false);
            presentingShared->endAppearanceTransition();
          }
        } else {
          // Hidden only now, when the presented view is in place; hiding it earlier would leave a
          // gap behind the animation. dismiss shows it again.
          if (hidesPresenter && presentingShared->isViewLoaded()) presentingShared->view()->setHidden(true);
          presented->endAppearanceTransition();
          if (hidesPresenter) presentingShared->endAppearanceTransition();
        }
        if (animator) animator->animationEnded(didComplete);
        // A presentation that was undone does not run the completion.
        if (didComplete && completion) completion();
      });
  // Asked for only after the container has its frame, since the result is in the container's
  // coordinates.
  const Rect finalFrame = presentation->frameOfPresentedViewInContainerView();
  context->setFinalFrame(TransitionKey::To, finalFrame);
  context->setInitialFrame(TransitionKey::From, presenting.view()->frame());
  context->setFinalFrame(TransitionKey::From, presenting.view()->frame());
  presented->transition_ = context;
  // The coordinator must be set before presentationTransitionWillBegin, where the controller can
  // register animations to run alongside. Those are started right after, with duration 0 if there
  // is no animator.
  presentation->setTransitionCoordinator(context);
  presentation->presentationTransitionWillBegin();
  context->startAlongsideAnimations(animator ? animator->transitionDuration(*context) : 0);
  if (animator) {
    animator->animateTransition(*context);
  } else {
    // An animator adds the presented view to the container itself; without one it has to be done
    // here.
    auto view = presented->view();
    container->addSubview(view);
    view->setFrame(finalFrame);
    context->completeTransition(true);
  }
  return true;
}

// Dismisses what the controller presents or, if it presents nothing, the controller itself. If A
// presents B, both dismiss(A) and dismiss(B) remove B. If B also presents C, dismiss(B) removes
// only C, while dismiss(A) removes C and then B.
void ModalPresenter::dismiss(ViewController& controller, bool animated, Completion completion) {
  // Dismissing a presented controller with nothing above it asks its presenter.
  ViewController* presenting = &controller;
  if (!controller.presented_) {
    auto presenter = controller.presentingViewController();
    if (!presenter) {
      // With nothing to dismiss the completion still runs, so callers waiting for it are not left
      // hanging.
      if (completion) completion();
      return;
    }
    presenting = presenter.get();
  }
  auto presented = presenting->presented_;
  // A second request during a dismissal is dropped together with its completion.
  if (presented->beingDismissed_) return;
  if (presented->beingPresented_ && presented->transition_) {
    // Its presentation is still animating, with the animator holding the
    // transition's context; replacing that context now would free it under
    // the animation. Dismiss once the presentation has ended (a second ask
    // meanwhile is dropped, as during a dismissal).
    auto presentingShared = presenting->shared_from_this();
    presented->transition_->setFollowUp(
        [presentingShared, animated, completion = std::move(completion)](bool shown) mutable {
          // If the presentation was undone, the controller is already gone, so only the completion
          // is left to run.
          if (shown) {
            dismiss(*presentingShared, animated, std::move(completion));
          } else if (completion) {
            completion();
          }
        });
    return;
  }
  // Whatever the presented one presents goes first, without animation.
  if (presented->presented_) dismiss(*presented, false, {});

  auto presentingShared = presenting->shared_from_this();
  auto presentation = presented->presentationController_;
  const auto container = presentation->containerView();
  const bool hidesPresenter = presentation->shouldRemovePresentersView();
  // The flag on the presented controller drops repeated dismissals; the one on the presenter makes
  // present refuse until this one is over.
  presented->beingDismissed_ = true;
  presenting->beingDismissed_ = true;
  // Shown before the animation starts, so the presenter is visible while the view over it leaves.
  if (hidesPresenter && presenting->isViewLoaded()) presenting->view()->setHidden(false);
  presented->beginAppearanceTransition(false, animated);
  if (hidesPresenter) presenting->beginAppearanceTransition(true, animated);

  std::shared_ptr<ViewControllerAnimatedTransitioning> animator;
  if (auto delegate = presented->transitioningDelegate()) {
    animator = delegate->animationControllerForDismissedController(*presented);
  }
  if (!animator && animated) {
    animator = std::make_shared<ModalTransitionAnimator>(presented->modalTransitionStyle(), false);
  }
  // The roles are swapped compared with present: the presented controller is the one left and the
  // presenter the one returned to.
  auto context = std::make_shared<TransitionContext>(
      container, presented, presentingShared, animated,
      [presentation, presentingShared, presented, hidesPresenter, animator, container,
       completion = std::move(completion)](bool didComplete) {
        presentation->dismissalTransitionDidEnd(didComplete);
        presented->beingDismissed_ = false;
        releaseLater(std::move(presented->transition_));
        presentingShared->beingDismissed_ = false;
        if (!didComplete) {
          // Stays presented.
          if (hidesPresenter && presentingShared->isViewLoaded()) presentingShared->view()->setHidden(true);
          // Appearance calls were already begun for the dismissal, so they are reversed for both
          // sides. The links stay and the completion does not run.
          presented->beginAppearanceTransition(true, false);
          presented->endAppearanceTransition();
          if (hidesPresenter) {
            presentingShared->beginAppearanceTransition(false, false);
            presentingShared->endAppearanceTransition();
          }
          if (animator) animator->animationEnded(false);
          return;
        }
        // A field left editing on the dismissed screen stops editing.
        if (auto* focused = dynamic_cast<View*>(Keyboard::shared().firstResponder());
            focused && focused->isDescendantOfView(presented->view().get())) {
          focused->resignFirstResponder();
        }
        presented->view()->removeFromSuperview();
        if (container) container->removeFromSuperview();
        presentation->setContainerView(nullptr);
        // Links and flags are cleared before the completion runs, so the completion can present
        // another controller from the same presenter.
        presentingShared->presented_.reset();
        presented->presenting_.reset();
        presented->presentationController_.reset();
        presented->endAppearanceTransition();
        if (hidesPresenter) presentingShared->endAppearanceTransition();
        if (animator) animator->animationEnded(true);
        if (completion) completion();
      });
  // The animation starts from where the view is now, which may differ from the frame it was first
  // given.
  const Rect shown = presented->view()->frame();
  context->setInitialFrame(TransitionKey::From, shown);
  context->setFinalFrame(TransitionKey::To, presenting->view()->frame());
  presented->transition_ = context;
  presentation->setTransitionCoordinator(context);
  presentation->dismissalTransitionWillBegin();
  context->startAlongsideAnimations(animator ? animator->transitionDuration(*context) : 0);
  if (animator) {
    animator->animateTransition(*context);
  } else {
    context->completeTransition(true);
  }
}

// Skipped during a transition, when the animation is moving the view, and after a dismissal, which
// clears the container. The container is resized first because the view's frame is worked out
// within it.
void ModalPresenter::followWindowSize(ViewController& presented, const Window& window) {
  const auto presentation = presented.presentationController();
  const auto container = presentation ? presentation->containerView() : nullptr;
  if (!container || !presented.isViewLoaded() || presented.isBeingPresented() || presented.isBeingDismissed())
    return;
  container->setFrame(presentation->containerFrameInWindow(window));
  presented.view()->setFrame(presentation->frameOfPresentedViewInContainerView());
}

void ModalPresenter::containerTapped(PresentationController& presentation) {
  auto presented = presentation.presentedViewController();
  if (!presented || !presentation.dismissesOnTapOutside() || presented->isBeingDismissed()) return;
  auto delegate = presentation.delegate();
  // A controller marked as modal refuses without the delegate being asked. Either refusal is
  // reported as an attempt, and nothing closes.
  if (presented->isModalInPresentation() ||
      (delegate && !delegate->presentationControllerShouldDismiss(presentation))) {
    if (delegate) delegate->presentationControllerDidAttemptToDismiss(presentation);
    return;
  }
  if (delegate) delegate->presentationControllerWillDismiss(presentation);
  // The dismissal drops the presented controller's reference to the presentation; this one keeps
  // it valid for the last delegate call.
  auto keep = presentation.shared_from_this();
  presented->dismissViewControllerAnimatedCompletion(true, [keep, delegate] {
    if (delegate) delegate->presentationControllerDidDismiss(*keep);
  });
}

}  // namespace plat::ui
