#pragma once

// Browses folders on disk to pick files to open (of the allowed
// extensions; several when allowed), to pick a folder, or to export given
// files into a folder the user picks (copied under names that do not
// overwrite anything there). The delegate hears the paths picked (for an
// export, the copies made) or the cancellation.

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace plat::ui {

class DocumentPickerViewController;
class Label;
class TableView;

enum class DocumentPickerMode { Open, Folder, Export };

class DocumentPickerViewControllerDelegate {
 public:
  virtual ~DocumentPickerViewControllerDelegate() = default;
  virtual void documentPickerDidPickDocumentsAtURLs(DocumentPickerViewController&,
                                                    const std::vector<std::filesystem::path>& urls) = 0;
  virtual void documentPickerWasCancelled(DocumentPickerViewController&) {}
};

class DocumentPickerViewController : public ViewController {
 public:
  ~DocumentPickerViewController() override;

  DocumentPickerMode mode() const { return mode_; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
  std::shared_ptr<DocumentPickerViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<DocumentPickerViewControllerDelegate>& delegate) {
    delegate_ = delegate;
  }

  const std::filesystem::path& directoryURL() const { return directory_; }
  // Shows a folder; false (nothing changes) when it cannot be listed.
  bool setDirectoryURL(const std::filesystem::path& directory);
  // The rows: ".." first (below the root), then folders, then files, by name.
  const std::vector<std::filesystem::path>& entries() const { return entries_; }
  const std::set<std::filesystem::path>& selectedFiles() const { return selected_; }

  // As the buttons do: Open with the selected files, Choose (the shown
  // folder) for Folder and Export, and Cancel.
  void confirm();
  void cancel();

 protected:
  // Open: `extensions` (lower case with the dot; empty for any) filter the files.
  DocumentPickerViewController(DocumentPickerMode mode, std::vector<std::string> extensions = {});
  // Export of these files.
  explicit DocumentPickerViewController(std::vector<std::filesystem::path> filesToExport);

  void loadView() override;

 private:
  class Rows;
  void activate(size_t row);
  std::vector<std::filesystem::path> exportInto(const std::filesystem::path& folder);

  DocumentPickerMode mode_;
  std::vector<std::string> extensions_;
  std::vector<std::filesystem::path> exports_;
  bool allowsMultipleSelection_ = false;
  std::weak_ptr<DocumentPickerViewControllerDelegate> delegate_;
  std::filesystem::path directory_;
  std::vector<std::filesystem::path> entries_;
  std::set<std::filesystem::path> selected_;
  std::shared_ptr<TableView> table_;
  std::shared_ptr<Rows> rows_;
  std::shared_ptr<Label> pathLabel_;
};

}  // namespace plat::ui
