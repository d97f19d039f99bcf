#pragma once

// What a split view asks before it changes its panes. Each answer of true
// means the delegate did the work and the split view does nothing more.

namespace plat::ui {

class SplitViewController;
class ViewController;

class SplitViewControllerDelegate {
 public:
  virtual ~SplitViewControllerDelegate() = default;
  // The width became compact: the secondary pane is about to fold onto the
  // primary one (pushed on it when the primary is a navigation controller).
  virtual bool splitViewControllerCollapseSecondaryViewControllerOntoPrimaryViewController(
      SplitViewController&, ViewController& /*secondary*/, ViewController& /*primary*/) {
    return false;
  }
  // A controller is about to be shown as the detail.
  virtual bool splitViewControllerShowDetailViewControllerSender(SplitViewController&,
                                                                 ViewController& /*controller*/,
                                                                 ViewController* /*sender*/) {
    return false;
  }
};

}  // namespace plat::ui
