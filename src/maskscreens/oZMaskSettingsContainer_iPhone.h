#pragma once

// The phone's mask settings sheet: a 204-point sheet resting on the
// editor's bars with a caption, a strip of all sixteen tools (tapping one
// switches the tool, even the current one) and the current tool's panel.
// Show and hide slide it in and out over 0.2 s with the interface frozen;
// a request during an animation answers false and changes nothing. It
// turns its strip's icons with the device. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/oZAutorotateHandler.h"
#include "maskscreens/oZMaskSettingsContainer.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"

namespace plat::ui {
class CollectionView;
class Label;
class VisualEffectView;
}  // namespace plat::ui

class oZMaskSettingsContainer_iPhone : public oZMaskSettingsContainer,
                                       public oZAutorotateHandler,
                                       public plat::ui::CollectionViewDataSource,
                                       public plat::ui::CollectionViewDelegate {
 public:
  static constexpr double kHeight = 204;
  static constexpr double kAnimationDuration = 0.2;
  static constexpr double kRotationDuration = 0.3;
  static constexpr double kShrunkScale = 0.9;
  static constexpr plat::graphics::Color kBackground{0, 0, 0, 0.6};

  bool showHideSettings();
  bool showSettings();
  bool hideSettings();
  bool isShown() const { return isShown_; }
  bool isAnimating() const { return mIsAnimating_; }
  plat::Size getSize() const;
  void setMaskToolIndex(int64_t index);
  // "Masking tool (<name>)" for the current tool.
  static std::string captionForTool(int64_t index);

  const std::shared_ptr<plat::ui::VisualEffectView>& mBlurView() const { return mBlurView_; }
  const std::vector<std::string>& mToolNames() const { return mToolNames_; }
  const std::vector<std::string>& mToolSettingClasses() const { return mToolSettingClasses_; }
  const std::shared_ptr<plat::ui::CollectionView>& mCollectionView() const { return mCollectionView_; }
  const std::shared_ptr<plat::ui::Label>& mToolNameLabel() const { return mToolNameLabel_; }
  const std::shared_ptr<plat::ui::View>& mPlaceholderView() const { return mPlaceholderView_; }

  void changeOrientationTo(int64_t orientation) override;
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;

 protected:
  oZMaskSettingsContainer_iPhone() = default;
  void loadView() override;
  void viewDidLoad() override;
  plat::Rect panelFrame() override;

 private:
  void showCurrentTool();

  std::shared_ptr<plat::ui::VisualEffectView> mBlurView_;
  bool mIsAnimating_ = false;
  bool isShown_ = false;
  std::vector<std::string> mToolNames_;
  std::vector<std::string> mToolSettingClasses_;
  std::shared_ptr<plat::ui::CollectionView> mCollectionView_;
  std::shared_ptr<plat::ui::Label> mToolNameLabel_;
  std::shared_ptr<plat::ui::View> mPlaceholderView_;
};
