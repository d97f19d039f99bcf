/*
 * Builds a table from row descriptions and ties each row to its control by a tag. rowsInSection
 * gives both the row counts and the cell contents, fillCell turns a row into a switch, a segmented
 * control or buttons, and the control's callback uses the same tag to find what to write or run.
 * Buttons pass through confirmTwice to the methods that change files, except for the sample
 * install, which starts at once. Those methods end in a reload, which measures the space again. UI
 * and session store are used on the main thread, while session folder sizes are measured on a
 * global queue.
 */
#include "screens/KPSettingsViewController.h"

#include <fmt/format.h>

#include "core/FileManagerUtils.h"
#include "core/KPSampleProjects.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZSettings.h"
#include "document/KPSession.h"
#include "document/KPSessionPruner.h"
#include "maskscreens/oZMaskLibrary.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "uikit/KPProgressWheel.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZSegmentedControl.h"

namespace ui = plat::ui;
using plat::graphics::Color;
using plat::ui::View;

namespace {

const Color kLightGrey{2 / 3.0, 2 / 3.0, 2 / 3.0, 1};
const Color kRed{1, 0.23, 0.19, 1};
const Color kOrange{1, 0.58, 0, 1};
// Controls keep to the right edge, vertically centred.
constexpr uint32_t kRightEdge = plat::ui::AutoresizingFlexibleLeftMargin |
                                plat::ui::AutoresizingFlexibleTopMargin |
                                plat::ui::AutoresizingFlexibleBottomMargin;

// A switch row: how its preference reads and is written.
struct SwitchPreference {
  // Equals both the tag in Row and the tag put on the switch, so one lookup serves filling the
  // cell and handling the change.
  int64_t tag;
  // Plain function pointers, so the lambdas in the table can't capture anything and get the
  // settings passed in.
  bool (*read)(const oZSettings&);
  void (*write)(oZSettings&, bool on);
};

// A row shown as a switch needs an entry here, otherwise fillCell looks for it among the other
// controls. The EXIF entry maps on to 2 and off to 0; a stored 1 reads as off, and is replaced as
// soon as the switch is moved.
const SwitchPreference kSwitches[] = {
    {KPSettingsViewController::kTouchIndicatorTag,
     [](const oZSettings& s) { return s.debugEnableTapIndicator(); },
     [](oZSettings& s, bool on) { s.setDebugEnableTapIndicator(on); }},
    {KPSettingsViewController::kAutohideTag, [](const oZSettings& s) { return s.autoHideLayerStack(); },
     [](oZSettings& s, bool on) { s.setAutoHideLayerStack(on); }},
    {KPSettingsViewController::kRotationTag,
     [](const oZSettings& s) { return s.enableAutorotateForiPhone(); },
     [](oZSettings& s, bool on) { s.setEnableAutorotateForiPhone(on); }},
    // The switch offers the old interface: on means the Kova interface is off.
    {KPSettingsViewController::kLegacyUITag, [](const oZSettings& s) { return !s.useKovaUI(); },
     [](oZSettings& s, bool on) { s.setUseKovaUI(!on); }},
    {KPSettingsViewController::kExifTag, [](const oZSettings& s) { return s.exifPreserveMode() == 2; },
     [](oZSettings& s, bool on) { s.setExifPreserveMode(on ? 2 : 0); }},
    {KPSettingsViewController::kAlbumTag, [](const oZSettings& s) { return s.shouldSaveIntoAlbum(); },
     [](oZSettings& s, bool on) { s.setShouldSaveIntoAlbum(on); }},
    {KPSettingsViewController::kHighResolutionTag,
     [](const oZSettings& s) { return s.useHighResolutionImport(); },
     [](oZSettings& s, bool on) { s.setUseHighResolutionImport(on); }},
};

// Null means that the tag belongs to no switch: fillCell then tries the other kinds of control,
// and switchChanged logs it. The pointer leads into a static table, so it stays valid.
const SwitchPreference* switchPreference(int64_t tag) {
  for (const auto& preference : kSwitches)
    if (preference.tag == tag) return &preference;
  return nullptr;
}

// Returns copies of the paths, so callers can delete the folders or carry the list to another
// thread without touching the store again. Sessions without a name or a folder are left out.
std::vector<std::filesystem::path> sessionFolders(const KPSession& store) {
  std::vector<std::filesystem::path> folders;
  for (int32_t i = 0; i < store.numberOfSessions(); ++i) {
    const auto name = store.getSessionAtIndex(i);
    if (auto folder = name ? store.folderForSession(*name) : std::nullopt) folders.push_back(*folder);
  }
  return folders;
}

}  // namespace

// Units are decimal: 1,500,000,000 bytes become 1500 MB and are shown as "1.50 GB". The comparison
// is strict, so exactly 1,000,000,000 bytes still read "1000.00 MB".
std::string KPSettingsViewController::spaceText(const std::string& bare, uint64_t bytes) {
  float amount = static_cast<float>(bytes) / 1000.0f / 1000.0f;
  std::string unit = "MB";
  if (amount > 1000.0f) {
    amount /= 1000.0f;
    unit = "GB";
  }
  return fmt::format("{} ({:.2f} {})", bare, amount, unit);
}

// Measures on the calling thread, so the mask row has its size as soon as it is filled, while the
// sessions row receives its size later.
uint64_t KPSettingsViewController::computeMaskSpace() {
  std::error_code error;
  return sizeForFolderAtPath(oZMaskLibrary::getMaskLibraryPath(), error);
}

// ---- View

void KPSettingsViewController::loadView() {
  // The size is a starting value; table and wheel follow later changes through their autoresizing
  // masks.
  auto root = View::make<View>(plat::Rect{0, 0, 375, 667});
  // The screen sits on the about screen's dark backdrop.
  root->setBackgroundColor(oZAppData::getAppData()->isKovaVersion() ? Color::fromBytes(27, 37, 47)
                                                                    : Color::fromBytes(28, 28, 28));
  auto table = View::make<ui::TableView>(root->bounds());
  table->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  table->setBackgroundColor(Color::clear());
  table->setRowHeight(kRowHeight);
  // The pointers made from self share its ownership count but point at the base the table needs.
  // This requires that the controller is already held by a shared_ptr.
  auto self = std::static_pointer_cast<KPSettingsViewController>(shared_from_this());
  table->setDataSource(std::shared_ptr<ui::TableViewDataSource>(self, this));
  table->setDelegate(std::shared_ptr<ui::TableViewDelegate>(self, this));
  root->addSubview(table);
  progressWheel_ = View::make<KPProgressWheel>(plat::Rect{0, 0, 50, 50});
  progressWheel_->setCenter(root->center());
  progressWheel_->setAutoresizingMask(
      ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin |
      ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleBottomMargin);
  // Added after the table so that the wheel lies above the rows.
  root->addSubview(progressWheel_);
  // table_ is the owning reference that reload uses; settingsTableView_ is the weak one handed out
  // by the public getter.
  table_ = table;
  settingsTableView_ = table;
  setTitle(L("Settings"));
  setView(root);
}

void KPSettingsViewController::reload() {
  // There is no table until loadView has run, and a reload before that does nothing.
  if (table_) table_->reloadData();
}

// ---- Table

std::vector<KPSettingsViewController::Row> KPSettingsViewController::rowsInSection(int64_t section) const {
  // Row counts and cells both come from here, so they agree as long as the device checks give the
  // same answers. A row left out moves the later ones up: the old interface switch is row 4 on a
  // phone and row 3 elsewhere.
  switch (section) {
    case 0: {
      std::vector<Row> rows{{L("Magnifier"), kMagnifierTag},
                            {L("Enable Touch Indicator"), kTouchIndicatorTag},
                            {L("Autohide Layer Stack"), kAutohideTag}};
      if (oZCommon::isInterfaceiPhone()) rows.push_back({L("Enable Landscape Mode"), kRotationTag});
      rows.push_back({L("Use old user interface"), kLegacyUITag});
      return rows;
    }
    case 1: {
      std::vector<Row> rows{{L("Preserve EXIF, GPS etc."), kExifTag}, {L("Create album"), kAlbumTag}};
      if (oZCommon::isiPhone8OrAbove() || oZCommon::isiPadProOrAbove())
        rows.push_back({L("Ultra High Resolution (Beta)"), kHighResolutionTag});
      return rows;
    }
    case 2:
      // The sessions row must stay first in section 2, because the row height method finds it by
      // position.
      return {{L("Sessions Space"), kDeleteSessionsTag}, {L("Mask Space"), kDeleteMasksTag}};
    case 3:
      return {{L("Photo Source"), kPhotoSourceTag}};
    case 4:
      return {{L("Projects"), kInstallSamplesTag}};
    default:
      return {};
  }
}

int64_t KPSettingsViewController::numberOfSectionsInTableView(ui::TableView&) {
  // State 2 drops the last section by shortening the count, so the samples must remain the last
  // section. The count is asked for again on reload.
  return KPSampleProjects::sampleProjectsInstalled() == 2 ? 4 : 5;
}

int64_t KPSettingsViewController::tableViewNumberOfRowsInSection(ui::TableView&, int64_t section) {
  return static_cast<int64_t>(rowsInSection(section).size());
}

std::string KPSettingsViewController::tableViewTitleForHeaderInSection(ui::TableView&, int64_t section) {
  // The order must follow the sections of rowsInSection; the texts are keys that are localized at
  // each call.
  static const char* const kHeaders[] = {"User Interface", "Import/Export Options", "Space Management",
                                         "Stock Photos", "Sample Projects"};
  return section >= 0 && section < 5 ? L(kHeaders[section]) : std::string();
}

std::optional<double> KPSettingsViewController::tableViewHeightForRowAtIndexPath(ui::TableView&,
                                                                                 const ui::IndexPath& path) {
  // This is the sessions row, whose two buttons reach 160 points in from the right edge. It is 80
  // points high instead of 55 unless the device has plus size.
  if (path.section == 2 && path.row() == 0 && !oZCommon::isPlusSize()) return kTallRowHeight;
  return kRowHeight;
}

std::optional<double> KPSettingsViewController::tableViewHeightForHeaderInSection(ui::TableView&, int64_t) {
  return kHeaderHeight;
}

void KPSettingsViewController::tableViewWillDisplayHeaderViewForSection(ui::TableView&, View& header,
                                                                        int64_t) {
  header.setBackgroundColor(oZSettings::getSettings().getSchemeColorPrimary().withAlpha(
      oZAppData::getAppData()->isKovaVersion() ? 0.9 : 0.74));
  // The title is expected as the header's first subview. With no subviews, or one of another type,
  // the cast yields null and the styling is skipped.
  if (auto label =
          std::dynamic_pointer_cast<ui::Label>(header.subviews().empty() ? nullptr : header.subviews()[0])) {
    const auto bounds = header.bounds();
    // Leaves 4 points free above and below: a header 45 points high gets a label of 37.
    label->setFrame(plat::Rect{0, 4, bounds.size.width, bounds.size.height - 8});
    label->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    label->setTextColor(Color::white());
    label->setFont(plat::graphics::Font::boldSystemFont(14));
    label->setTextAlignment(plat::graphics::TextAlignment::Center);
  }
}

std::shared_ptr<ui::TableViewCell> KPSettingsViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  // Row and section are both in the identifier, so row 1 of section 0 is "Cell10". A cell is thus
  // reused for its own position, where fillCell can find the earlier control by tag.
  const std::string identifier = fmt::format("Cell{}{}", path.row(), path.section);
  // The identifier must be known before the dequeue below, so it is registered here; the factory
  // sets just the look that doesn't depend on the row.
  table.registerCellFactoryForReuseIdentifier(
      [] {
        auto cell = View::make<ui::TableViewCell>(ui::TableViewCellStyle::Default);
        cell->setBackgroundColor(Color::white(0));
        cell->textLabel()->setBackgroundColor(Color::clear());
        cell->textLabel()->setTextColor(kLightGrey);
        cell->textLabel()->setFont(plat::graphics::Font::systemFont(16));
        return cell;
      },
      identifier);
  auto cell = table.dequeueReusableCellWithIdentifierForIndexPath(identifier, path);
  const auto rows = rowsInSection(path.section);
  // Guards the index into rows; a position outside the section gives a cell without text or
  // control instead of a read past the end.
  if (path.row() < 0 || path.row() >= static_cast<int64_t>(rows.size())) {
    plat::logError("Settings asked for row {} of section {}, which has {}", path.row(), path.section,
                   rows.size());
    return cell;
  }
  cell->textLabel()->setTextAlignment(plat::graphics::TextAlignment::Left);
  cell->textLabel()->setText("Text");
  fillCell(*cell, rows[path.row()], path);
  return cell;
}

// Must cope with a reused cell, so it first removes the control that an earlier call added;
// without that, controls would pile up on each reload.
void KPSettingsViewController::fillCell(ui::TableViewCell& cell, const Row& row, const ui::IndexPath&) {
  const oZSettings& settings = oZSettings::getSettings();
  cell.textLabel()->setText(row.label);
  // The prune button is looked for separately because the sessions row carries only the delete
  // tag. The int64_t braces give both list elements the same type, which the loop needs.
  for (const int64_t tag : {row.tag, int64_t{kPruneSessionsTag}})
    if (auto old = cell.contentView()->viewWithTag(tag)) old->removeFromSuperview();
  // Switch rows are finished here; the remaining tags are handled by the switch statement below.
  if (const auto* preference = switchPreference(row.tag)) {
    addSwitch(cell, row.tag, preference->read(settings));
    // The preview outlines the row that brings the old interface back.
    if (isDummy_ && row.tag == kLegacyUITag) {
      cell.setCornerRadius(20);
      cell.setBorderWidth(2);
      cell.setBorderColor(Color{1, 0, 0, 1});
    }
    return;
  }
  auto self = std::static_pointer_cast<KPSettingsViewController>(shared_from_this());
  switch (row.tag) {
    case kMagnifierTag:
    case kPhotoSourceTag: {
      std::vector<oZSegmentedControl::Item> items;
      if (row.tag == kMagnifierTag)
        items = {L("None"), L("Round"), L("Square")};
      else
        items = {L("Unsplash"), L("Pixabay")};
      const double width = cell.contentView()->bounds().size.width;
      const double height = cell.contentView()->bounds().size.height;
      // Ends 10 points before the right edge: in a content view 375 wide it runs from 165 to 365.
      auto control = View::make<oZSegmentedControl>(
          std::move(items), plat::Rect{width - 210, (height - 32) / 2, 200, 32}, false);
      control->setTag(row.tag);
      control->setAutoresizingMask(kRightEdge);
      // The stored value is used as the segment index and the chosen index is stored back
      // unchanged, so the order of the items above is part of the saved format. Reordering them
      // would change what existing preferences mean.
      control->setSelectedSegmentIndex(static_cast<uint32_t>(
          row.tag == kMagnifierTag ? settings.magnifierType() : settings.stockPhotoSource()));
      control->setDelegate(std::shared_ptr<oZSegmentedControlDelegate>(self, this));
      cell.contentView()->addSubview(control);
      break;
    }
    case kDeleteSessionsTag: {
      // The last argument is the distance from the right edge. At a width of 375, Delete runs from
      // 295 to 365 and Prune from 215 to 285, which leaves a gap of 10.
      addButton(cell, kDeleteSessionsTag, L("Delete"), kRed, 10);
      addButton(cell, kPruneSessionsTag, L("Prune"), kOrange, 90);
      measureSessionSpace(std::static_pointer_cast<ui::TableViewCell>(cell.shared_from_this()), row.label);
      break;
    }
    case kDeleteMasksTag:
      addButton(cell, kDeleteMasksTag, L("Delete"), kRed, 10);
      // Replaces the bare label set at the top with the label and its size.
      cell.textLabel()->setText(spaceText(row.label, computeMaskSpace()));
      break;
    case kInstallSamplesTag:
      addButton(cell, kInstallSamplesTag, L("Install"), Color::white(), 10);
      break;
    default:
      plat::logError("Settings row \"{}\" has no control for tag {}", row.label, row.tag);
  }
}

void KPSettingsViewController::addSwitch(ui::TableViewCell& cell, int64_t tag, bool on) {
  const auto bounds = cell.contentView()->bounds();
  auto control =
      View::make<ui::Switch>(plat::Rect{bounds.size.width - 80, (bounds.size.height - 31) / 2, 80, 31});
  control->setTag(tag);
  // The state is set before the action is attached, so filling a cell can't count as a change by
  // the user and save the preferences.
  control->setOn(on);
  control->setOnTintColor(oZSettings::getSettings().getSchemeColorPrimary());
  control->setTransform(plat::AffineTransform::scaling(0.9, 0.9));
  control->setAutoresizingMask(kRightEdge);
  // The controller owns the table and through it the cells; a strong reference in the action would
  // close a cycle and keep the controller alive.
  std::weak_ptr<KPSettingsViewController> weak =
      std::static_pointer_cast<KPSettingsViewController>(shared_from_this());
  control->addTargetActionForControlEvents(
      this,
      [weak](ui::Control& sender) {
        if (auto self = weak.lock()) self->switchChanged(static_cast<ui::Switch&>(sender));
      },
      ui::ControlEventValueChanged);
  cell.contentView()->addSubview(control);
}

// The parameter right is the space between the button and the cell's right edge; the width is
// fixed at 70, so neighbouring buttons need offsets at least 70 apart.
std::shared_ptr<ui::Button> KPSettingsViewController::addButton(ui::TableViewCell& cell, int64_t tag,
                                                                const std::string& title, const Color& tint,
                                                                double right) {
  const auto bounds = cell.contentView()->bounds();
  auto button = View::make<ui::Button>(
      ui::ButtonType::System,
      plat::Rect{bounds.size.width - right - 70, (bounds.size.height - 32) / 2, 70, 32});
  button->setTag(tag);
  button->setCornerRadius(5);
  button->setBackgroundColor(Color::white(0.2));
  button->setTintColor(tint);
  button->setTitleForState(title, ui::ControlStateNormal);
  button->setAutoresizingMask(kRightEdge);
  std::weak_ptr<KPSettingsViewController> weak =
      std::static_pointer_cast<KPSettingsViewController>(shared_from_this());
  button->addTargetActionForControlEvents(
      this,
      [weak, tag](ui::Control& sender) {
        // The tag was captured when the button was made and selects the action; a tag other than
        // these four does nothing. The static_cast holds because this handler is attached to a
        // Button.
        auto self = weak.lock();
        if (!self) return;
        auto& pressed = static_cast<ui::Button&>(sender);
        if (tag == kDeleteSessionsTag) self->deleteAllSessions(pressed);
        if (tag == kPruneSessionsTag) self->pruneAllSessions(pressed);
        if (tag == kDeleteMasksTag) self->deleteAllMasks(pressed);
        if (tag == kInstallSamplesTag) self->installSampleProject();
      },
      ui::ControlEventTouchUpInside);
  cell.contentView()->addSubview(button);
  return button;
}

// The session list is taken here, on the main thread, where the store
// changes; only the folder sizes are measured off it.
void KPSettingsViewController::measureSessionSpace(const std::shared_ptr<ui::TableViewCell>& cell,
                                                   const std::string& bare) {
  // Shows the label without a size until the measurement arrives.
  cell->textLabel()->setText(bare);
  std::vector<std::filesystem::path> folders = sessionFolders(KPSession::getSession());
  // The cell may be gone before the folders are measured; the weak reference lets it go, and the
  // result is then dropped.
  std::weak_ptr<ui::TableViewCell> weakCell = cell;
  plat::DispatchQueue::global().async([folders = std::move(folders), weakCell, bare] {
    uint64_t bytes = 0;
    for (const auto& folder : folders) {
      // Each folder has its own error code, and an error in one doesn't end the sum over the
      // others.
      std::error_code error;
      bytes += sizeForFolderAtPath(folder, error);
    }
    // Back to the main queue, as the label may be changed only there.
    plat::DispatchQueue::main().async([weakCell, bare, bytes] {
      if (auto shown = weakCell.lock()) shown->textLabel()->setText(spaceText(bare, bytes));
    });
  });
}

// ---- Controls

void KPSettingsViewController::switchChanged(ui::Switch& sender) {
  const auto* preference = switchPreference(sender.tag());
  if (!preference) {
    plat::logError("Settings switch with tag {} has no preference", sender.tag());
    return;
  }
  oZSettings& settings = oZSettings::getSettings();
  // The entry translates the switch state into the stored value, including the inverted old
  // interface switch; the save follows so that it contains the new value.
  preference->write(settings, sender.isOn());
  settings.serialize();
}

void KPSettingsViewController::segmentControlSegmentSelected(oZSegmentedControl& control, int index) {
  oZSettings& settings = oZSettings::getSettings();
  // The tag tells the two segmented controls apart. An unknown tag returns before the save, so
  // nothing is written.
  if (control.tag() == kMagnifierTag)
    settings.setMagnifierType(index);
  else if (control.tag() == kPhotoSourceTag)
    settings.setStockPhotoSource(index);
  else
    return;
  settings.serialize();
}

// Shows the first question and, if second has text, another one after it; action runs only after
// the last confirmation. With an empty second text the first confirmation is enough. Cancel has no
// handler, so it leaves everything as it was.
void KPSettingsViewController::confirmTwice(const std::string& title, const std::string& first,
                                            const std::string& second, const std::string& firstButton,
                                            std::function<void()> action) {
  using ui::AlertAction;
  using ui::AlertActionStyle;
  using ui::AlertController;
  std::weak_ptr<KPSettingsViewController> weak =
      std::static_pointer_cast<KPSettingsViewController>(shared_from_this());
  auto ask = AlertController::alertControllerWithTitleMessagePreferredStyle(title, first,
                                                                            ui::AlertControllerStyle::Alert);
  ask->addAction(AlertAction::actionWithTitleStyleHandler(L("Cancel"), AlertActionStyle::Cancel));
  // Title, second and action are captured by value, because the references passed in may no longer
  // be valid when the user presses the button.
  ask->addAction(AlertAction::actionWithTitleStyleHandler(
      firstButton, AlertActionStyle::Destructive, [weak, title, second, action](AlertAction&) {
        auto self = weak.lock();
        if (!self) return;
        if (second.empty()) {
          action();
          return;
        }
        const auto style = oZCommon::isInterfaceiPhone() ? ui::AlertControllerStyle::ActionSheet
                                                         : ui::AlertControllerStyle::Alert;
        auto sure = AlertController::alertControllerWithTitleMessagePreferredStyle(title, second, style);
        sure->addAction(AlertAction::actionWithTitleStyleHandler(L("Cancel"), AlertActionStyle::Cancel));
        // Needs no controller of its own: the actions passed in by this class check a weak
        // reference before they do anything.
        sure->addAction(AlertAction::actionWithTitleStyleHandler(
            L("Yes, I mean it!"), AlertActionStyle::Destructive, [action](AlertAction&) { action(); }));
        self->presentViewControllerAnimatedCompletion(sure, true);
      }));
  presentViewControllerAnimatedCompletion(ask, true);
}

void KPSettingsViewController::deleteAllSessions(ui::Button&) {
  // The action is stored in the alert's handlers, so it too holds the controller weakly and does
  // nothing once the screen is gone.
  std::weak_ptr<KPSettingsViewController> weak =
      std::static_pointer_cast<KPSettingsViewController>(shared_from_this());
  confirmTwice(L("Delete sessions"), L("Are you sure you want to delete all the saved sessions?"),
               L("Are you really sure you want to delete ALL the saved sessions?"), L("Delete"), [weak] {
                 if (auto self = weak.lock()) self->doDeleteAllSessions();
               });
}

void KPSettingsViewController::pruneAllSessions(ui::Button&) {
  std::weak_ptr<KPSettingsViewController> weak =
      std::static_pointer_cast<KPSettingsViewController>(shared_from_this());
  confirmTwice(
      L("Prune sessions"),
      L("Prune will erase all undo/redo steps from all your sessions to minimize  space. Are you sure you "
        "want to prune all the saved sessions?"),
      "", L("Prune"), [weak] {
        if (auto self = weak.lock()) self->doPruneAllSessions();
      });
}

void KPSettingsViewController::deleteAllMasks(ui::Button&) {
  std::weak_ptr<KPSettingsViewController> weak =
      std::static_pointer_cast<KPSettingsViewController>(shared_from_this());
  confirmTwice(L("Delete masks"), L("Are you sure you want to delete all the saved masks?"),
               L("Are you really sure you want to delete ALL the saved masks?"), L("Delete"), [weak] {
                 if (auto self = weak.lock()) self->doDeleteAllMasks();
               });
}

void KPSettingsViewController::doDeleteAllSessions() {
  // The list of folders is complete before the first removal, so the store's indices play no part
  // while folders disappear. A failure is logged and the loop goes on; a folder that no longer
  // exists is not an error for remove_all.
  for (const auto& folder : sessionFolders(KPSession::getSession())) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (error) plat::logError("{}", error.message());
  }
  // The folders were removed without the store's involvement, so it is refreshed first; the reload
  // then asks it for the sessions to measure, and the listener is told last.
  KPSession::getSession().refreshSessionsOrder();
  reload();
  if (auto listener = delegate()) listener->deleteAllSessions();
}

// The pruner works on the main thread only, where the session store
// changes; each session is one main-queue step, so the wheel is drawn
// between them.
void KPSettingsViewController::doPruneAllSessions() {
  // Stays in force across all the queued steps; the matching unfreezeUI is in the last pruneStep.
  oZAppCoverView::freezeUI();
  progressWheel_->start();
  const KPSession& store = KPSession::getSession();
  // The names are copied once, so the steps work through a fixed list even if the store's order
  // changes between them.
  std::vector<std::string> names;
  for (int32_t i = 0; i < store.numberOfSessions(); ++i)
    if (auto name = store.getSessionAtIndex(i)) names.push_back(*name);
  std::weak_ptr<KPSettingsViewController> weak =
      std::static_pointer_cast<KPSettingsViewController>(shared_from_this());
  std::string current = store.getCurrentSession().value_or("");
  // The first step is queued as well, so that this method returns and the wheel can appear before
  // any pruning starts.
  plat::DispatchQueue::main().async([weak, names = std::move(names), current = std::move(current)] {
    if (auto self = weak.lock()) self->pruneStep(0, names, current);
  });
}

// Handles one session and queues the next step, so n names take n + 1 steps, the last of which
// only cleans up. The parameters are copies because each step runs after the previous one has
// returned.
void KPSettingsViewController::pruneStep(size_t index, std::vector<std::string> names, std::string current) {
  // With no sessions the very first step ends here, which also keeps the division below from
  // having a zero divisor.
  if (index >= names.size()) {
    oZAppCoverView::unfreezeUI();
    // Fills the sessions row again, so its size is measured after the pruning.
    reload();
    progressWheel_->stop();
    return;
  }
  // The current session is left unpruned, yet it still counts as a step in the progress.
  if (names[index] != current) KPSessionPruner::pruneSession(names[index]);
  // Uses the index before it advances: four sessions report 0, 25, 50 and 75 percent, and the
  // wheel is stopped rather than set to 100.
  setPruneProgress(100.0f * static_cast<float>(index) / static_cast<float>(names.size()));
  std::weak_ptr<KPSettingsViewController> weak =
      std::static_pointer_cast<KPSettingsViewController>(shared_from_this());
  // The lists move into the queued closure, so they must not be used in this call after this
  // point.
  plat::DispatchQueue::main().async([weak, index, names = std::move(names), current = std::move(current)] {
    if (auto self = weak.lock()) self->pruneStep(index + 1, names, current);
  });
}

void KPSettingsViewController::setPruneProgress(float percent) {
  progressWheel_->setPercent(percent);
}

void KPSettingsViewController::doDeleteAllMasks() {
  const auto folder = oZMaskLibrary::getMaskLibraryPath();
  std::error_code error;
  // Removes what is in the folder and keeps the folder itself. If it can't be opened, for example
  // because it doesn't exist, the iterator is already at its end and the loop doesn't run.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    // Kept apart from the iterator's error, so that a failed removal is logged and the next entry
    // is still tried.
    std::error_code removal;
    std::filesystem::remove_all(entry.path(), removal);
    if (removal) plat::logError("{}", removal.message());
  }
  reload();
}

void KPSettingsViewController::installSampleProject() {
  oZAppData& appData = *oZAppData::getAppData();
  // Cleared before the install, so the installer, which reads the flag through the callback below,
  // doesn't find an earlier copy marked as done.
  appData.setCopySampleProjectDone(false);
  KPSampleProjects::installSampleProjects({
      .copySampleProjectDone = [&appData] { return appData.copySampleProjectDone(); },
      .setCopySampleProjectDone = [&appData](bool done) { appData.setCopySampleProjectDone(done); },
      .serializeAppData = [&appData] { return appData.serializeAppData(); },
  });
  // The store has to take in the new sessions before the reload, which measures them and asks
  // again whether the samples section is still shown.
  KPSession::getSession().refreshSessionsOrder();
  reload();
  if (auto listener = delegate()) listener->sampleProjectsInstalled();
}
