/*
 * Declares a view controller that acts as data source and delegate for its own controls, so strip
 * taps, segment changes and text entry all arrive at one object. That object also holds what they
 * change: the selected aspect, the lock and the edited size. Pickers and controls are held by
 * shared pointers and exposed through read accessors, while the screen's own delegate is held
 * weakly. The construction steps are private, and the constructor is protected.
 */
#pragma once

// A chooser screen for a background image: a "Color" / "Pattern" control
// switches between the gradient picker and the texture picker; a strip of
// nine aspects and a width and height entry serve both; "Choose" hands the
// visible picker's image to the delegate. The aspect, the lock and the typed
// size persist in "patternColorInfo" (defaults 4 : 3, locked, no size; a
// stored aspect out of range reads as the default). The pickers keep their
// own files. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "core/oZAutorotateHandler.h"
#include "io/picker/KPPatternBrowserDelegate.h"
#include "platform/graphics/Color.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegateFlowLayout.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"
#include "uikit/oZSegmentedControlDelegate.h"

namespace plat::ui {
// Forward declarations are enough because this header uses these types only through pointers and
// references. A member held by value would need the full header.
class BarButtonItem;
class Button;
class CollectionView;
class CollectionViewFlowLayout;
class TextField;
}  // namespace plat::ui
class KPGradientPicker;
class KPPatternPicker;
class oZSegmentedControl;

class KPPatternBrowserContainer : public plat::ui::ViewController,
                                  public plat::ui::CollectionViewDataSource,
                                  public plat::ui::CollectionViewDelegateFlowLayout,
                                  public oZAutorotateHandler,
                                  public oZSegmentedControlDelegate,
                                  public plat::ui::TextFieldDelegate {
 public:
  static constexpr const char* kFileName = "patternColorInfo";
  // An index into the strip, not a ratio. The default of 4 : 3 depends on that aspect sitting at
  // index 2, so reordering the aspects means changing this value too.
  static constexpr int kDefaultAspect = 2;
  static constexpr double kBottomPanelHeight = 120;
  static constexpr double kOrientationDuration = 0.3;

  ~KPPatternBrowserContainer() override;

  bool showCancelButton() const { return showCancelButton_; }
  void setShowCancelButton(bool show);
  void resetAll();
  void deselectAll();
  void changeOrientationTo(int64_t orientation) override;

  // Actions.
  void accept();
  void cancel();
  void editWidth();
  void editHeight();
  void aspectLockUnlock();
  // Takes no argument, so the new value has to be read from the field itself.
  void widthDidChange();
  void heightDidChange();
  void hideKeyboard();

  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;
  // Const, so saving cannot reassign the selection, the lock or the size.
  void serialize() const;
  void deserealize();
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> getLayout();
  void correctAndUpdateNewSize();
  void computeHeightAndWidthForNewWidth(int width);
  void computeHeightAndWidthForNewHeight(int height);

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& collectionView,
                                              const plat::ui::IndexPath& indexPath) override;
  std::optional<plat::ui::EdgeInsets> collectionViewLayoutInsetForSectionAtIndex(
      plat::ui::CollectionView&, plat::ui::CollectionViewLayout&, int64_t section) override;

  // Gives null when no delegate was set or when it has since been destroyed, so test the result.
  // Holding the returned pointer keeps the delegate alive for the length of a call.
  std::shared_ptr<KPPatternBrowserDelegate> delegate() const { return delegate_.lock(); }
  // Takes no ownership: the caller must keep the delegate alive elsewhere. If the argument is the
  // last owner, delegate() returns null as soon as that pointer goes away.
  void setDelegate(const std::shared_ptr<KPPatternBrowserDelegate>& delegate) { delegate_ = delegate; }
  bool aspectLocked() const { return aspectLocked_; }
  int currentAspectSelection() const { return static_cast<int>(mCurrentAspectSelection); }
  // Returned by value, so changing the result does not resize anything on the screen.
  plat::Size editedSize() const { return mEditedSize; }
  // This and the accessors below it return a reference to the member pointer. It is null until the
  // control has been created, and the reference must not outlive the container; copy the pointer
  // to keep the control longer.
  const std::shared_ptr<KPGradientPicker>& gradientPicker() const { return mGradientPicker; }
  const std::shared_ptr<KPPatternPicker>& patternPicker() const { return mPatternPicker; }
  const std::shared_ptr<oZSegmentedControl>& pickerTypeSegment() const { return mPickerTypeSegment; }
  const std::shared_ptr<plat::ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<plat::ui::Button>& chooseButton() const { return chooseButton_; }
  const std::shared_ptr<plat::ui::Button>& widthButton() const { return widthButton_; }
  const std::shared_ptr<plat::ui::Button>& heightButton() const { return heightButton_; }
  const std::shared_ptr<plat::ui::TextField>& textFieldWidth() const { return textFieldWidth_; }
  const std::shared_ptr<plat::ui::TextField>& textFieldHeight() const { return textFieldHeight_; }

 protected:
  // Protected, so outside code cannot put an instance on the stack or create one directly. The
  // defaulted body relies on the member initialisers below for the starting state.
  KPPatternBrowserContainer() = default;
  void loadView() override;
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

 private:
  // An owning pointer to this object can be handed out only once a shared_ptr already owns it, so
  // this is of no use during construction.
  std::shared_ptr<KPPatternBrowserContainer> self();
  void loadSizePanel();
  void makePickers();
  void makeSegmentControl();
  void setupStrip();
  void setupSizePanel();
  void applyStoredSize();
  void wireControls();
  void setSizeButtonTitles();
  void changeAspectLockButtonImage();
  void selectAspectItem(bool select);
  double lockedSide(double other, double numerator, double denominator) const;

  std::shared_ptr<KPGradientPicker> mGradientPicker;
  std::shared_ptr<KPPatternPicker> mPatternPicker;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> mFlowLayout;
  int64_t mCurrentOrientation = 1;
  std::vector<std::string> mIconNames;
  std::vector<std::string> mToolNames;
  std::shared_ptr<plat::ui::BarButtonItem> mRightButton;
  // Starts on a valid strip index, so there is a usable selection before anything has been loaded
  // or tapped.
  int64_t mCurrentAspectSelection = kDefaultAspect;
  std::shared_ptr<oZSegmentedControl> mPickerTypeSegment;
  plat::Size mEditedSize;

  bool showCancelButton_ = false;
  // Starts locked, in line with the default used when nothing is stored.
  bool aspectLocked_ = true;
  // Weak so that a delegate which owns this screen does not form a reference cycle with it.
  std::weak_ptr<KPPatternBrowserDelegate> delegate_;
  plat::graphics::Color sizeButtonDefaultColor_ = plat::graphics::Color::black(0.5);
  std::shared_ptr<plat::ui::View> bottomControlPanel_;
  std::shared_ptr<plat::ui::CollectionView> collectionView_;
  std::shared_ptr<plat::ui::View> pickerTypeContainer_;
  std::shared_ptr<plat::ui::Button> chooseButton_;
  std::shared_ptr<plat::ui::View> buttonContainerView_;
  std::shared_ptr<plat::ui::Button> widthButton_;
  std::shared_ptr<plat::ui::Button> heightButton_;
  std::shared_ptr<plat::ui::Button> aspectLockButton_;
  std::shared_ptr<plat::ui::TextField> textFieldWidth_;
  std::shared_ptr<plat::ui::TextField> textFieldHeight_;
};
