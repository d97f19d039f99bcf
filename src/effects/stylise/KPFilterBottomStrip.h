#pragma once

// The Filter page's strip: six filter categories (Basic, Balance, Colors,
// Effects, Blur, Curve). A tap on a closed category opens it; on the open
// one it resets the category when it holds values and closes the panels
// otherwise. The open category's cell shows a reset mark while it holds
// values. A layer with text shows an explanation and "Merge Text" instead
// of the row, an adjustment layer only an explanation. Main thread only.

#include <memory>

#include "classic/pages/KPItemBottomStrip.h"

namespace plat::ui {
class Button;
class Label;
}  // namespace plat::ui
class KPFilterBottomStripDelegate;

class KPFilterBottomStrip : public KPItemBottomStrip {
 public:
  static constexpr int kNoCatagory = -1;
  static constexpr int kNotChosen = 1000;
  static constexpr double kMergeDelay = 0.1;
  static constexpr double kFadeDuration = 0.2;

  // The category's group of the current layer's filter holds values
  // (never for an index outside 0..5).
  static bool isFilterCatagoryActive(int catagory);
  // The category's label before localisation ("" outside 0..5).
  static const char* catagoryTitle(int catagory);

  std::shared_ptr<plat::ui::CollectionViewFlowLayout> getLayout() override;
  void updateUI() override;
  void deselectAll() override;
  void itemSelectedAtIndexX(int64_t index) override { choose(int(index)); }
  void itemSelectedAtIndexClassic(int64_t index) override { choose(int(index)); }
  void updateButton();
  void checkIfTextLayer();
  void checkIfAdjustmentLayer();
  void mergeText();

  int currentCatagory() const { return mCurrentCatagory; }
  std::shared_ptr<KPFilterBottomStripDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KPFilterBottomStripDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<plat::ui::Label>& textInfoLabel() const { return textInfoLabel_; }
  const std::shared_ptr<plat::ui::Label>& adjustInfoLabel() const { return adjustInfoLabel_; }
  const std::shared_ptr<plat::ui::Button>& mergeTextButton() const { return mergeTextButton_; }

 protected:
  KPFilterBottomStrip() = default;
  void viewDidLoad() override;

 private:
  void choose(int catagory);
  void showRow(bool show);
  std::shared_ptr<plat::ui::Label> makeInfoLabel(plat::Rect frame, const char* text);

  int mCurrentCatagory = kNotChosen;
  double mMergeButtonWidth = 120;
  std::weak_ptr<KPFilterBottomStripDelegate> delegate_;
  std::shared_ptr<plat::ui::Label> textInfoLabel_;
  std::shared_ptr<plat::ui::Label> adjustInfoLabel_;
  std::shared_ptr<plat::ui::Button> mergeTextButton_;
};
