#pragma once

// The sessions screen: the grid of kept sessions under a title with the
// total size of all sessions, a round add button on the top edge of the
// bottom toolbar, a select/cancel button and a settings/delete button in the
// toolbar, a cancel button back to an open document and a what's-new button.
// One per process, kept for the whole run; it reports the user's choices to
// its delegate (also the grid's). Main thread only, but the size total is
// computed on a background queue.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Forward.h"
#include "platform/ui/ViewController.h"
#include "screens/KPAboutViewControllerDelegate.h"

class KPAboutWrapper;
class KPAboutWrapper_iPad;
class KPSession;
class KPSessionBrowserView;
class KPSessionBrowserViewDelegate;

class KPSessionBrowserContainer : public plat::ui::ViewController, public KPAboutViewControllerDelegate {
 public:
  static constexpr double kAddButtonSide = 76;
  static constexpr double kToolbarExtraHeight = 50;

  ~KPSessionBrowserContainer() override;

  std::shared_ptr<KPSessionBrowserViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPSessionBrowserViewDelegate>& delegate);
  bool showCancelButton() const { return showCancelButton_; }
  // Shows or removes the cancel button, then recomputes the title.
  void setShowCancelButton(bool show);
  bool inEditMode() const { return inEditMode_; }

  // Leaves edit mode and reloads the grid from the store.
  void resetAll();
  // The actions of the screen's buttons.
  void cancel();
  void selectOrCancel();
  void deleteAction();
  void settings();
  void createNewSession();
  void touchDownAddButton();
  void touchUpAddButton();
  void showWhatsNew();
  // The title with the total size of every listed session.
  void computeAndDisplayProjectSpace();
  void showEditButtonsAnimated(bool on, bool animated);

  const std::shared_ptr<plat::ui::Toolbar>& bottomToolbar() const { return bottomToolbar_; }
  const std::shared_ptr<plat::ui::Button>& selectButton() const { return selectButton_; }
  const std::shared_ptr<plat::ui::Button>& deleteButton() const { return deleteButton_; }
  const std::shared_ptr<plat::ui::Label>& headerLabel() const { return headerLabel_; }
  const std::shared_ptr<plat::ui::Label>& descriptionLabel() const { return descriptionLabel_; }
  const std::shared_ptr<plat::ui::View>& addButtonContainer() const { return addButtonContainer_; }
  const std::shared_ptr<plat::ui::Button>& addButton() const { return addButton_; }
  const std::shared_ptr<KPSessionBrowserView>& browserView() const { return mSessionBrowserView; }
  // The label the navigation bar shows as title (null before the first total).
  const std::shared_ptr<plat::ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<plat::ui::BarButtonItem>& cancelItem();

  // KPAboutViewControllerDelegate
  void aboutViewControllerClosed() override;
  void aboutViewControllerRemovedAllSessions() override;
  void aboutViewControllerSamplesInstalled() override;

 protected:
  explicit KPSessionBrowserContainer(KPSession& store);

  void loadView() override;
  void viewWillAppear(bool animated) override;

 private:
  void buildToolbar(double bottomMargin);
  void buildEmptyLabels();
  void installAddButton();
  void applyAddButtonLook();
  void showBrowserWhenSessionsExist();
  void showTitleWithSize(const std::string& sizeText);
  void reloadNavigationBar();
  // Deletes the named sessions and returns the screen to normal mode.
  void deleteSessions(const std::vector<std::string>& names);
  std::weak_ptr<KPSessionBrowserContainer> weakSelf();

  KPSession& mSessions;
  std::weak_ptr<KPSessionBrowserViewDelegate> delegate_;
  std::shared_ptr<plat::ui::Toolbar> bottomToolbar_;
  std::shared_ptr<plat::ui::Button> selectButton_;
  std::shared_ptr<plat::ui::Button> deleteButton_;
  std::shared_ptr<plat::ui::Label> headerLabel_;
  std::shared_ptr<plat::ui::Label> descriptionLabel_;
  std::shared_ptr<KPSessionBrowserView> mSessionBrowserView;
  std::shared_ptr<plat::ui::View> addButtonContainer_;
  std::shared_ptr<plat::ui::GradientView> addButtonGradient_;
  std::shared_ptr<plat::ui::Button> addButton_;
  std::shared_ptr<plat::ui::BarButtonItem> mLeftButton;
  std::shared_ptr<plat::ui::BarButtonItem> whatsNewButton_;
  std::shared_ptr<plat::ui::Label> titleLabel_;
  std::shared_ptr<KPAboutWrapper> mAboutViewController;
  std::shared_ptr<KPAboutWrapper_iPad> mAboutViewControlleriPad;
  bool inEditMode_ = false;
  bool showCancelButton_ = false;
  bool lastUIWasKova_ = false;
  bool appearedBefore_ = false;
  // Grows with each total requested, so an older total never overwrites a newer one.
  uint64_t spaceRequest_ = 0;
};
