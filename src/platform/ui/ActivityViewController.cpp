/*
 * Builds a sheet with one button per offered activity and runs the activity that is tapped. Saving
 * and opening first turn the items into files, while copying hands an item straight to the
 * pasteboard. Results from the picker, the opened programs and the pasteboard meet in finish(),
 * which dismisses the sheet and reports. finished_ is shared with viewDidDisappear(), so the
 * completion handler is called at most once whichever of the two comes first.
 */
#include "platform/ui/ActivityViewController.h"

#include <algorithm>
#include <fstream>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UUID.h"
#include "platform/graphics/ImageFiles.h"
#include "platform/photos/Pasteboard.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/DocumentPickerViewController.h"
#include "platform/ui/PopoverPresentationController.h"

namespace plat::ui {

namespace fs = std::filesystem;

namespace {

constexpr double kWidth = 300;
constexpr double kRowHeight = 50;

// Returning nullopt_t lets a caller log and give up in one return statement.
std::nullopt_t failedToShare(const fs::path& file) {
  logError("ActivityViewController : cannot write {}", file.string());
  return std::nullopt;
}

}  // namespace

// Ends the sheet when the folder picker has saved the files.
class ActivityViewController::ExportWatcher : public DocumentPickerViewControllerDelegate {
 public:
  explicit ExportWatcher(ActivityViewController& owner) : owner_(owner) {}
  void documentPickerDidPickDocumentsAtURLs(DocumentPickerViewController&,
                                            const std::vector<fs::path>& copies) override {
    // An empty list of copies ends the sheet as not completed.
    owner_.finish(kActivityTypeSaveToFolder, !copies.empty());
  }

 private:
  ActivityViewController& owner_;
};

ActivityViewController::ActivityViewController(std::vector<ActivityItem> items) : items_(std::move(items)) {
  setModalPresentationStyle(ModalPresentationStyle::Popover);
}

std::vector<std::pair<std::string, std::string>> ActivityViewController::availableActivities() const {
  const std::pair<std::string, std::string> all[] = {{kActivityTypeSaveToFolder, "Save to Folder"},
                                                     {kActivityTypeOpenWithDefaultApplication, "Open"},
                                                     {kActivityTypeCopyToPasteboard, "Copy"}};
  std::vector<std::pair<std::string, std::string>> offered;
  for (const auto& activity : all) {
    // Excluded names that match no activity have no effect, and the order of the table is kept.
    if (std::find(excluded_.begin(), excluded_.end(), activity.first) == excluded_.end())
      offered.push_back(activity);
  }
  return offered;
}

std::optional<std::vector<fs::path>> ActivityViewController::filesForItems() {
  std::vector<fs::path> files;
  std::error_code error;
  const fs::path folder = Paths::temporaryDirectory() / "Shared";
  // The error code is not examined here; a folder that cannot be used shows up as a failed write
  // below.
  fs::create_directories(folder, error);
  for (const auto& item : items_) {
    // A file wins over an image and an image over text. An item with none of them adds nothing, so
    // the result can be shorter than items_ or even empty.
    if (item.file) {
      files.push_back(*item.file);
    } else if (item.image) {
      // The random part keeps several images of one share, and those of earlier shares, from
      // overwriting each other.
      const fs::path file = folder / ("Image-" + UUID::random().uuidString().substr(0, 8) + ".png");
      if (!graphics::writePng(*item.image, file)) return failedToShare(file);
      files.push_back(file);
    } else if (item.text) {
      const fs::path file = folder / ("Text-" + UUID::random().uuidString().substr(0, 8) + ".txt");
      std::ofstream out(file, std::ios::binary);
      out << *item.text;
      // Closing flushes the buffered text, so the test after it also catches errors that appear
      // only at that point, such as a full disk.
      out.close();
      if (out.fail()) return failedToShare(file);
      files.push_back(file);
    }
  }
  return files;
}

void ActivityViewController::performActivity(const std::string& activityType) {
  if (activityType == kActivityTypeSaveToFolder) {
    const auto files = filesForItems();
    if (!files) return finish(activityType, false);
    auto picker = ViewController::make<DocumentPickerViewController>(*files);
    // Kept in a member so that the watcher lives on after this call, until the user has picked a
    // folder.
    exportWatcher_ = std::make_shared<ExportWatcher>(*this);
    picker->setDelegate(exportWatcher_);
    // Once the picker is up, the outcome arrives later through the watcher; only a failed
    // presentation is reported here.
    if (!presentViewControllerAnimatedCompletion(picker, true)) finish(activityType, false);
    return;
  }
  if (activityType == kActivityTypeOpenWithDefaultApplication) {
    openFiles(activityType);
    return;
  }
  if (activityType == kActivityTypeCopyToPasteboard) {
    auto& pasteboard = photos::Pasteboard::general();
    bool copied = false;
    for (const auto& item : items_) {
      // Here the image comes before the file, unlike in filesForItems(), so an item with both is
      // copied as a picture.
      if (item.image) {
        copied = pasteboard.setImage(*item.image);
      } else if (item.file) {
        pasteboard.setURL(Application::fileURLForPath(item.file->string()));
        copied = true;
      } else if (item.text) {
        pasteboard.setString(*item.text);
        copied = true;
      }
      // Only the first item that can be copied is used. If the pasteboard refuses an image, the
      // loop moves on to the next item, not to the same item's file or text.
      if (copied) break;
    }
    finish(activityType, copied);
    return;
  }
  logError("ActivityViewController : unknown activity {}", activityType);
}

// Completed only once every file was taken by a program.
void ActivityViewController::openFiles(const std::string& activityType) {
  const auto files = filesForItems();
  // An empty list must end here: with no callbacks to count down, finish() would never be reached.
  if (!files || files->empty()) return finish(activityType, false);
  struct Tally {
    std::size_t pending = 0;
    bool allOpened = true;
  };
  // Shared by all callbacks and set to the full count before the first request, so an early answer
  // cannot end the sheet too soon. With three files answering true, false, true, pending goes 2,
  // 1, 0 and the last answer reports false.
  auto tally = std::make_shared<Tally>(Tally{files->size(), true});
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  for (const auto& file : *files) {
    DesktopServices::shared().openWithDefaultApplication(file, [weakSelf, tally, activityType](bool opened) {
      tally->allOpened = tally->allOpened && opened;
      if (--tally->pending > 0) return;
      if (auto self = weakSelf.lock())
        static_cast<ActivityViewController&>(*self).finish(activityType, tally->allOpened);
    });
  }
}

void ActivityViewController::finish(const std::string& activityType, bool completed) {
  if (finished_) return;
  // Set before the dismissal, so that viewDidDisappear() does not report a second, empty result.
  finished_ = true;
  // Keeps the sheet alive to the end of this function, even if dismissing it drops the last other
  // owner.
  auto keep = shared_from_this();
  // The report works on copies, so it can still run after the sheet is gone.
  auto completion = completion_;
  auto report = [completion, activityType, completed] {
    if (completion) completion(activityType, completed);
  };
  // Through the presenter, so a folder picker shown above goes too.
  if (auto presenter = presentingViewController()) {
    presenter->dismissViewControllerAnimatedCompletion(true, report);
  } else {
    report();
  }
}

// Dismissed from outside (a tap beside the popover): nothing was done.
void ActivityViewController::viewDidDisappear(bool) {
  if (finished_) return;
  finished_ = true;
  if (completion_) completion_("", false);
}

void ActivityViewController::loadView() {
  const auto activities = availableActivities();
  // One row per offered activity: 150 high for all three, 100 when one is excluded.
  auto root = View::make<View>(Rect{0, 0, kWidth, kRowHeight * double(activities.size())});
  root->setBackgroundColor(graphics::Color{0.97, 0.97, 0.97, 1});
  setView(root);
  double y = 0;
  for (const auto& [type, title] : activities) {
    auto button = View::make<Button>(ButtonType::System, Rect{0, y, kWidth, kRowHeight});
    button->setTitleForState(title, ControlStateNormal);
    button->setAutoresizingMask(AutoresizingFlexibleWidth);
    // A strong pointer here would make a cycle, since the sheet owns the view, the view its
    // buttons and each button this action.
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    button->addTargetActionForControlEvents(
        this,
        [weakSelf, activity = type](Control&) {
          if (auto self = weakSelf.lock())
            static_cast<ActivityViewController&>(*self).performActivity(activity);
        },
        ControlEventTouchUpInside);
    root->addSubview(button);
    y += kRowHeight;
  }
  // Gives the presentation the exact size of the rows.
  setPreferredContentSize(root->bounds().size);
}

}  // namespace plat::ui
