#pragma once

// The settings screen of both interfaces: one table whose rows each show a
// label and one control. Switches and segmented controls write their
// preference and save the preferences at once; buttons delete or prune the
// stored sessions, delete the saved masks and install the sample projects,
// asking twice before anything is destroyed. The screen only stores the
// interface choice; whoever opened the about screen acts on it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "screens/KPSettingsViewControllerDelegate.h"
#include "uikit/oZSegmentedControlDelegate.h"

class KPProgressWheel;
namespace plat::ui {
class Button;
class Switch;
class TableView;
class TableViewCell;
}  // namespace plat::ui

class KPSettingsViewController : public plat::ui::ViewController,
                                 public plat::ui::TableViewDataSource,
                                 public plat::ui::TableViewDelegate,
                                 public oZSegmentedControlDelegate {
 public:
  // Tags of the rows' controls.
  enum Tag : int64_t {
    kRotationTag = 101,
    kMagnifierTag = 102,
    kExifTag = 103,
    kDeleteSessionsTag = 104,
    kPruneSessionsTag = 105,
    kDeleteMasksTag = 106,
    kTouchIndicatorTag = 108,
    kInstallSamplesTag = 110,
    kAutohideTag = 111,
    kAlbumTag = 112,
    kPhotoSourceTag = 113,
    kLegacyUITag = 114,
    kHighResolutionTag = 115,
  };
  static constexpr double kHeaderHeight = 45;
  static constexpr double kRowHeight = 55;
  static constexpr double kTallRowHeight = 80;

  bool isDummy() const { return isDummy_; }
  void setIsDummy(bool dummy) { isDummy_ = dummy; }
  std::shared_ptr<KPSettingsViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPSettingsViewControllerDelegate>& delegate) {
    delegate_ = delegate;
  }
  std::shared_ptr<plat::ui::TableView> settingsTableView() const { return settingsTableView_.lock(); }
  std::shared_ptr<KPProgressWheel> progressWheel() const { return progressWheel_; }

  // "Sessions Space (12.34 MB)": megabytes in single precision, shown in
  // gigabytes above 1000 MB.
  static std::string spaceText(const std::string& bare, uint64_t bytes);

  // Controls of the rows.
  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;
  void switchChanged(plat::ui::Switch& sender);
  void deleteAllSessions(plat::ui::Button& sender);
  void pruneAllSessions(plat::ui::Button& sender);
  void deleteAllMasks(plat::ui::Button& sender);
  void installSampleProject();

  void doDeleteAllSessions();
  void doPruneAllSessions();
  void doDeleteAllMasks();
  static uint64_t computeMaskSpace();

  // Table.
  int64_t numberOfSectionsInTableView(plat::ui::TableView&) override;
  int64_t tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t section) override;
  std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      plat::ui::TableView&, const plat::ui::IndexPath&) override;
  std::string tableViewTitleForHeaderInSection(plat::ui::TableView&, int64_t section) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(plat::ui::TableView&,
                                                         const plat::ui::IndexPath&) override;
  std::optional<double> tableViewHeightForHeaderInSection(plat::ui::TableView&, int64_t) override;
  void tableViewWillDisplayHeaderViewForSection(plat::ui::TableView&, plat::ui::View& header,
                                                int64_t section) override;
  bool tableViewShouldSelectRowAtIndexPath(plat::ui::TableView&, const plat::ui::IndexPath&) override {
    return false;
  }

 protected:
  KPSettingsViewController() = default;

  void loadView() override;
  // Each step of pruning shows its share on the wheel.
  virtual void setPruneProgress(float percent);

 private:
  struct Row {
    std::string label;
    int64_t tag;
  };
  std::vector<Row> rowsInSection(int64_t section) const;
  void fillCell(plat::ui::TableViewCell& cell, const Row& row, const plat::ui::IndexPath& path);
  void addSwitch(plat::ui::TableViewCell& cell, int64_t tag, bool on);
  std::shared_ptr<plat::ui::Button> addButton(plat::ui::TableViewCell& cell, int64_t tag,
                                              const std::string& title, const plat::graphics::Color& tint,
                                              double right);
  void measureSessionSpace(const std::shared_ptr<plat::ui::TableViewCell>& cell, const std::string& bare);
  void confirmTwice(const std::string& title, const std::string& first, const std::string& second,
                    const std::string& firstButton, std::function<void()> action);
  void pruneStep(size_t index, std::vector<std::string> names, std::string current);
  void reload();

  bool isDummy_ = false;
  std::weak_ptr<KPSettingsViewControllerDelegate> delegate_;
  std::weak_ptr<plat::ui::TableView> settingsTableView_;
  std::shared_ptr<KPProgressWheel> progressWheel_;
  std::shared_ptr<plat::ui::TableView> table_;
};
