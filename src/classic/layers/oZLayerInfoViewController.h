#pragma once

// The menu of operations on the current layer that the layer panel opens
// beside the current row: up to eight rows, chosen from whether the layer is
// the bottom one and whether it is an adjustment layer, "Hide Layer" or
// "Show Layer" always last. Choosing a row fades the menu out and then runs
// the operation; the menu passes every change of the stack on to the panel,
// which closes it and reloads. The row map is built once, when the menu is
// first sized or loaded, from the layer current at that moment.
//
// The four labelled buttons are kept for the operations' enabled state but
// not shown: the menu's outer size is the table's. Main thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "classic/layers/KPLayerOperationDelegate.h"
#include "core/oZAutorotateHandler.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {
class Button;
class Label;
class TableView;
}  // namespace plat::ui
class KPLayerOperations;
class oZAppData;
class oZLayerInfoDelegate;

class oZLayerInfoViewController : public plat::ui::ViewController,
                                  public oZAutorotateHandler,
                                  public plat::ui::TableViewDataSource,
                                  public plat::ui::TableViewDelegate,
                                  public KPLayerOperationDelegate {
 public:
  enum Action {
    kDelete = 0,
    kMergeDown,
    kDuplicate,
    kReplace,
    kAutoCrop,
    kBaseSize,
    kMatchColor,
    kShowHide,
    kEditAdjustment,
    kActionCount
  };
  static constexpr double kWidth = 220;
  static constexpr double kRowHeight = 45;
  static constexpr double kChooseFade = 0.2;
  static constexpr double kChooseScale = 0.9;
  static constexpr const char* kAnalyticsEvent = "tool_used";

  struct ActionInfo {
    const char* title;
    const char* image;
    const char* tool;  // analytics "tool" value; null for none
  };
  // The row's title and image; show/hide reads them for a hidden layer.
  static ActionInfo actionInfo(int action, bool layerHidden);

  ~oZLayerInfoViewController() override;

  plat::Size getSize();
  void setEditingLayerIndex(int32_t index);
  bool canClose() const;
  void performAction(int action);
  void informDone();
  void changeOrientationTo(int64_t orientation) override;
  void changeButtonOrientation(int64_t orientation);

  // --- actions
  void deleteLayer();
  void mergeDownLayer();
  void duplicateLayer();
  void replaceLayerImage();
  void cropToMask();
  void scaleToFit();
  void showHideLayer();

  // --- table
  int64_t tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) override { return mNumberOfOptions; }
  std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      plat::ui::TableView& table, const plat::ui::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& table, const plat::ui::IndexPath& path) override;
  // Chooses row `row` as a tap on it would.
  void chooseRow(int row);

  void loLayerStackWillModify() override;
  void loLayerStackModified() override;

  int32_t numberOfOptions() const { return mNumberOfOptions; }
  int actionAtRow(int row) const;
  int32_t editingLayerIndex() const { return editingLayerIndex_; }
  std::shared_ptr<oZLayerInfoDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<oZLayerInfoDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<KPLayerOperations>& layerOperations() const { return layerOperations_; }
  const std::shared_ptr<plat::ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<plat::ui::Button>& deleteButton() const { return deleteButton_; }
  const std::shared_ptr<plat::ui::Button>& mergeButton() const { return mergeButton_; }

 protected:
  oZLayerInfoViewController() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  void initActionMap();
  void logTool(int action) const;
  static void setEnabledLook(plat::ui::Button& button, plat::ui::Label& label, bool enabled);

  std::shared_ptr<plat::ui::Button> deleteButton_, mergeButton_, duplicteButton_, scaleToFitButton_;
  std::shared_ptr<plat::ui::Label> deleteLabel_, mergeLabel_, duplicateLabel_, scaleToFitLabel_;
  std::array<int32_t, 16> mIndexActionMap{};
  int32_t mNumberOfOptions = 0;
  int32_t editingLayerIndex_ = 0;
  std::weak_ptr<oZLayerInfoDelegate> delegate_;
  std::shared_ptr<plat::ui::TableView> tableView_;
  std::shared_ptr<KPLayerOperations> layerOperations_;
  std::weak_ptr<oZAppData> registeredWith_;
};
