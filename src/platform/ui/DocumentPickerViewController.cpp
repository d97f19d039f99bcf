/*
 * Browses one folder at a time in a table and turns row taps into navigation or selection.
 * setDirectoryURL builds the listing: entries_ holds the rows in order, Rows shows them by index
 * and passes taps to activate, which either lists another folder or toggles a file in selected_.
 * confirm turns the mode's state (selected files, the shown folder, or copies made there) into the
 * paths the delegate hears; cancel reports without paths. Listing works before the view exists,
 * since the label and table are updated only once loadView has made them.
 */
#include "platform/ui/DocumentPickerViewController.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/foundation/Log.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/Toolbar.h"

namespace plat::ui {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRow = "entry";

// Turns "photo.JPG" into ".jpg", the form extensions_ is given in. tolower takes an unsigned char
// value, because a negative char would be outside its domain.
std::string lowerExtension(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension;
}

// An empty HOME counts as unset and gives the working directory.
fs::path startDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  return fs::current_path();
}

// "name.png", then "name 2.png", "name 3.png", ... until one is free.
fs::path freeName(const fs::path& folder, const fs::path& name) {
  std::error_code error;
  fs::path candidate = folder / name.filename();
  // With an error code, exists answers false on failure instead of throwing, which ends the
  // search; the copy then reports the trouble.
  for (int number = 2; fs::exists(candidate, error); ++number) {
    // Only the last extension moves behind the number: "a.tar.gz" becomes "a.tar 2.gz".
    candidate = folder / (name.stem().string() + " " + std::to_string(number) + name.extension().string());
  }
  return candidate;
}

}  // namespace

// Serves the table straight from the picker's state. It holds the picker by reference, so it must
// not be called once the picker is gone.
class DocumentPickerViewController::Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  explicit Rows(DocumentPickerViewController& owner) : owner_(owner) {}
  int64_t tableViewNumberOfRowsInSection(TableView&, int64_t) override {
    return int64_t(owner_.entries_.size());
  }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table,
                                                                const IndexPath& path) override {
    auto cell = table.dequeueReusableCellWithIdentifierForIndexPath(kRow, path);
    const fs::path& entry = owner_.entries_[size_t(path.row())];
    std::error_code error;
    // An entry that has vanished or cannot be examined counts as a file here, as is_directory then
    // answers false.
    const bool folder = entry.filename() == ".." || fs::is_directory(entry, error);
    cell->textLabel()->setText(entry.filename() == ".." ? ".." : entry.filename().string());
    cell->setAccessoryType(folder ? TableViewCellAccessoryType::DisclosureIndicator
                           : owner_.selected_.contains(entry) ? TableViewCellAccessoryType::Checkmark
                                                              : TableViewCellAccessoryType::None);
    return cell;
  }
  void tableViewDidSelectRowAtIndexPath(TableView& table, const IndexPath& path) override {
    // The highlight goes at once; what stays visible of a selection is the checkmark.
    table.deselectRowAtIndexPathAnimated(path, false);
    owner_.activate(size_t(path.row()));
  }

 private:
  DocumentPickerViewController& owner_;
};

DocumentPickerViewController::DocumentPickerViewController(DocumentPickerMode mode,
                                                           std::vector<std::string> extensions)
    : mode_(mode), extensions_(std::move(extensions)) {
  setModalPresentationStyle(ModalPresentationStyle::FormSheet);
  // The listing filters by mode_ and extensions_, so both must be set before this call.
  setDirectoryURL(startDirectory());
}

// Export lists folders only, and the listing made by the other constructor does not read exports_,
// so setting them afterwards is enough.
DocumentPickerViewController::DocumentPickerViewController(std::vector<fs::path> filesToExport)
    : DocumentPickerViewController(DocumentPickerMode::Export) {
  exports_ = std::move(filesToExport);
}

DocumentPickerViewController::~DocumentPickerViewController() = default;

bool DocumentPickerViewController::setDirectoryURL(const fs::path& directory) {
  std::error_code error;
  // Resolving links and dots here lets activate find the parent by dropping the last path
  // component.
  const fs::path canonical = fs::weakly_canonical(directory, error);
  if (error || !fs::is_directory(canonical, error)) return false;
  std::vector<fs::path> folders, files;
  // Errors go into `error` instead of being thrown, and are checked after the loop. A folder that
  // denies permission is not an error: it lists as empty.
  for (fs::directory_iterator it(canonical, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    const fs::path& entry = it->path();
    if (entry.filename().string().starts_with('.')) continue;
    // A separate code, so one unreadable entry does not end the listing.
    std::error_code kindError;
    if (it->is_directory(kindError)) {
      folders.push_back(entry);
    } else if (mode_ == DocumentPickerMode::Open &&
               (extensions_.empty() || std::find(extensions_.begin(), extensions_.end(),
                                                 lowerExtension(entry)) != extensions_.end())) {
      files.push_back(entry);
    }
  }
  if (error) {
    logError("DocumentPickerViewController : cannot list {}", canonical.string());
    return false;
  }
  // Paths compare by character code, so "Zoo" comes before "apple".
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
  // Nothing of the picker has changed up to here, so a failed listing leaves the old rows and
  // selection in place.
  directory_ = canonical;
  entries_.clear();
  // The row is stored as a real path ending in "..", which Rows and activate recognise by its file
  // name: "/home/me" gets "/home/me/..", the root gets none.
  if (canonical.has_parent_path() && canonical != canonical.root_path()) entries_.push_back(canonical / "..");
  entries_.insert(entries_.end(), folders.begin(), folders.end());
  entries_.insert(entries_.end(), files.begin(), files.end());
  // A selection does not outlive its folder, so confirm cannot return files that are no longer
  // shown.
  selected_.clear();
  if (pathLabel_) pathLabel_->setText(directory_.string());
  if (table_) table_->reloadData();
  return true;
}

void DocumentPickerViewController::activate(size_t row) {
  if (row >= entries_.size()) return;
  // A copy, because setDirectoryURL clears entries_ while it works.
  const fs::path entry = entries_[row];
  if (entry.filename() == "..") {
    setDirectoryURL(directory_.parent_path());
    return;
  }
  std::error_code error;
  if (fs::is_directory(entry, error)) {
    setDirectoryURL(entry);
    return;
  }
  if (selected_.contains(entry)) {
    selected_.erase(entry);
  } else {
    // Clearing first makes a new choice replace the old one when only one file is allowed.
    if (!allowsMultipleSelection_) selected_.clear();
    selected_.insert(entry);
  }
  if (table_) table_->reloadData();
}

// Returns only the copies that succeeded, so the result can be shorter than exports_ or empty.
// Each name is chosen just before its copy: two files both called "a.png" arrive as "a.png" and "a
// 2.png".
std::vector<fs::path> DocumentPickerViewController::exportInto(const fs::path& folder) {
  std::vector<fs::path> copies;
  for (const auto& file : exports_) {
    const fs::path target = freeName(folder, file);
    std::error_code error;
    // Without an overwrite option the copy fails if the target has appeared since freeName looked.
    fs::copy_file(file, target, fs::copy_options::none, error);
    if (error) {
      logError("DocumentPickerViewController : cannot copy {} : {}", file.string(), error.message());
      continue;
    }
    copies.push_back(target);
  }
  return copies;
}

void DocumentPickerViewController::confirm() {
  std::vector<fs::path> picked;
  switch (mode_) {
    case DocumentPickerMode::Open:
      // With nothing selected the picker stays up and the delegate hears nothing.
      if (selected_.empty()) return;
      // The set yields the files in path order, not in the order they were tapped.
      picked.assign(selected_.begin(), selected_.end());
      break;
    case DocumentPickerMode::Folder:
      picked.push_back(directory_);
      break;
    case DocumentPickerMode::Export:
      picked = exportInto(directory_);
      break;
  }
  // The delegate may drop the last reference to the picker; this one keeps it alive until the
  // dismissal has been asked for.
  auto keep = shared_from_this();
  if (auto d = delegate()) d->documentPickerDidPickDocumentsAtURLs(*this, picked);
  // Skipped when the picker is not presented, for instance because the delegate has already
  // dismissed it.
  if (presentingViewController()) dismissViewControllerAnimatedCompletion(true);
}

void DocumentPickerViewController::cancel() {
  auto keep = shared_from_this();
  if (auto d = delegate()) d->documentPickerWasCancelled(*this);
  if (presentingViewController()) dismissViewControllerAnimatedCompletion(true);
}

void DocumentPickerViewController::loadView() {
  auto root = View::make<View>(Rect{0, 0, 540, 620});
  root->setBackgroundColor(graphics::Color::white());
  setView(root);
  auto bar = View::make<Toolbar>(Rect{0, 0, 540, Toolbar::kHeight});
  bar->setAutoresizingMask(AutoresizingFlexibleWidth);
  // The picker owns the view that holds these buttons, so a strong capture in their handlers would
  // keep both alive for good.
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  auto self = [weakSelf] { return std::static_pointer_cast<DocumentPickerViewController>(weakSelf.lock()); };
  const char* confirmTitle = mode_ == DocumentPickerMode::Open     ? "Open"
                             : mode_ == DocumentPickerMode::Folder ? "Choose"
                                                                   : "Save";
  bar->setItems({BarButtonItem::withSystemItem(BarButtonSystemItem::Cancel,
                                               [self](BarButtonItem&) {
                                                 if (auto picker = self()) picker->cancel();
                                               }),
                 BarButtonItem::withSystemItem(BarButtonSystemItem::FlexibleSpace),
                 BarButtonItem::withTitle(
                     confirmTitle,
                     [self](BarButtonItem&) {
                       if (auto picker = self()) picker->confirm();
                     },
                     BarButtonItemStyle::Done)});
  root->addSubview(bar);
  pathLabel_ = View::make<Label>(Rect{12, Toolbar::kHeight, 516, 24});
  pathLabel_->setFont(graphics::Font::systemFont(12));
  // Long paths lose their beginning, so the shown folder's own name stays readable.
  pathLabel_->setLineBreakMode(graphics::LineBreakMode::TruncatingHead);
  // The constructor listed the folder before there was a label to update.
  pathLabel_->setText(directory_.string());
  pathLabel_->setAutoresizingMask(AutoresizingFlexibleWidth);
  root->addSubview(pathLabel_);
  const double top = Toolbar::kHeight + 24;
  table_ = View::make<TableView>(Rect{0, top, 540, 620 - top});
  table_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  table_->registerCellFactoryForReuseIdentifier([] { return View::make<TableViewCell>(); }, kRow);
  rows_ = std::make_shared<Rows>(*this);
  table_->setDataSource(rows_);
  table_->setDelegate(rows_);
  root->addSubview(table_);
}

}  // namespace plat::ui
