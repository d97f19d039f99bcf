#pragma once

// The list of installed font faces (the program's own custom fonts left
// out; their grid offers them), each row written in its own face. The
// floating form is a small card over the top-most screen with a clear view
// under it that swallows touches outside the card, which the picker reports
// as a close request; the embedded form (`simplistic`) is a plain list for
// a host's own panel. The face list is built once per process, on the
// first load, so fonts installed later are missing until a restart. The
// picker stores nothing; its owner places, closes and removes it (calling
// cleanup for the floating form). Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "uikit/KPTouchObserverDelegate.h"

namespace plat::ui {
class Label;
class TableView;
class VisualEffectView;
}  // namespace plat::ui
class KPTouchObserver;
class oZFontPickerDelegate;

class oZFontPickerViewController : public plat::ui::ViewController,
                                   public KPTouchObserverDelegate,
                                   public plat::ui::TableViewDataSource,
                                   public plat::ui::TableViewDelegate {
 public:
  static constexpr plat::Size kSize{250, 300};
  static constexpr double kRowHeight = 40;
  static constexpr double kHeaderHeight = 45;
  static constexpr const char* kCellIdentifier = "Cell";

  ~oZFontPickerViewController() override;

  // The process's face list (built on first use).
  static const std::vector<std::string>& fillInFontNames();

  plat::Size getSize() const { return kSize; }
  void cleanup();

  const std::optional<std::string>& currentFont() const { return currentFont_; }
  void setCurrentFont(std::optional<std::string> name) { currentFont_ = std::move(name); }
  bool simplistic() const { return simplistic_; }
  void setSimplistic(bool simplistic) { simplistic_ = simplistic; }
  std::shared_ptr<oZFontPickerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<oZFontPickerDelegate>& delegate) { delegate_ = delegate; }

  const std::shared_ptr<plat::ui::TableView>& fontNameTable() const { return fontNameTable_; }
  const std::shared_ptr<plat::ui::View>& mBackgroundView() const { return mBackgroundView_; }
  const std::shared_ptr<plat::ui::VisualEffectView>& mBlurView() const { return mBlurView_; }
  const std::shared_ptr<plat::ui::Label>& mHeaderLabel() const { return mHeaderLabel_; }
  const std::shared_ptr<KPTouchObserver>& mTouchObserver() const { return mTouchObserver_; }

  void touchedOutside(KPTouchObserver& observer) override;
  int64_t tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t section) override;
  std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      plat::ui::TableView& table, const plat::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForHeaderInSection(plat::ui::TableView&, int64_t) override {
    return 50;
  }
  void tableViewWillDisplayHeaderViewForSection(plat::ui::TableView&, plat::ui::View& header,
                                                int64_t) override;
  void tableViewDidSelectRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath& path) override;
  // A one-column wheel's answer, kept for hosts that show the list as one.
  static int64_t numberOfComponentsInPickerView() { return 1; }

 protected:
  oZFontPickerViewController() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  void selectCurrentFont();

  std::shared_ptr<plat::ui::TableView> fontNameTable_;
  std::shared_ptr<plat::ui::View> mBackgroundView_;
  std::shared_ptr<plat::ui::VisualEffectView> mBlurView_;
  std::shared_ptr<plat::ui::Label> mHeaderLabel_;
  std::shared_ptr<KPTouchObserver> mTouchObserver_;
  bool simplistic_ = false;
  std::weak_ptr<oZFontPickerDelegate> delegate_;
  std::optional<std::string> currentFont_;
};
