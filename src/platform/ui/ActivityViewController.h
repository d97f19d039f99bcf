#pragma once

// The share sheet: offers what the desktop can do with the shared items
// (files, images, text): save them to a folder the user picks, open them
// with the default application, or copy them to the clipboard. The
// completion hears which activity ran and whether it completed (no activity
// and false when the sheet was dismissed).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {

inline constexpr const char* kActivityTypeSaveToFolder = "SaveToFolder";
inline constexpr const char* kActivityTypeOpenWithDefaultApplication = "OpenWithDefaultApplication";
inline constexpr const char* kActivityTypeCopyToPasteboard = "CopyToPasteboard";

struct ActivityItem {
  std::optional<std::filesystem::path> file;
  std::optional<graphics::Image> image;
  std::optional<std::string> text;
};

class ActivityViewController : public ViewController {
 public:
  using Completion = std::function<void(const std::string& activityType, bool completed)>;

  const std::vector<ActivityItem>& activityItems() const { return items_; }
  void setExcludedActivityTypes(std::vector<std::string> types) { excluded_ = std::move(types); }
  // The subject that goes with the items where an activity has one (mail).
  const std::string& subject() const { return subject_; }
  void setSubject(std::string subject) { subject_ = std::move(subject); }
  // The activities offered, in order, with their button titles.
  std::vector<std::pair<std::string, std::string>> availableActivities() const;
  void setCompletionWithItemsHandler(Completion completion) { completion_ = std::move(completion); }

  // As tapping the activity's button.
  void performActivity(const std::string& activityType);

 protected:
  explicit ActivityViewController(std::vector<ActivityItem> items);

  void loadView() override;
  void viewDidDisappear(bool animated) override;

 private:
  class ExportWatcher;
  // Files for the items: their own, or images and text written to temporary files.
  // Nothing when any item could not be written: a partial set is never shared.
  std::optional<std::vector<std::filesystem::path>> filesForItems();
  void openFiles(const std::string& activityType);
  void finish(const std::string& activityType, bool completed);

  std::vector<ActivityItem> items_;
  std::vector<std::string> excluded_;
  std::string subject_;
  Completion completion_;
  std::shared_ptr<ExportWatcher> exportWatcher_;
  bool finished_ = false;
};

}  // namespace plat::ui
