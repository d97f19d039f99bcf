#pragma once

// Lists the font families the program can use (the system's and those in
// its resources), each shown in its own face; a tap picks one.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace plat::ui {

class FontPickerViewController;
class TableView;

class FontPickerViewControllerDelegate {
 public:
  virtual ~FontPickerViewControllerDelegate() = default;
  virtual void fontPickerViewControllerDidPickFont(FontPickerViewController&, const std::string& family) = 0;
  virtual void fontPickerViewControllerDidCancel(FontPickerViewController&) {}
};

class FontPickerViewController : public ViewController {
 public:
  ~FontPickerViewController() override;

  // Sorted, each family once; only families that draw text
  // (FontRegistry::textFamilyNames).
  static std::vector<std::string> familyNames();

  const std::vector<std::string>& families() const { return families_; }
  const std::string& selectedFontFamily() const { return selected_; }
  std::shared_ptr<FontPickerViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<FontPickerViewControllerDelegate>& delegate) {
    delegate_ = delegate;
  }

  void pickFamily(const std::string& family);
  void cancel();
  const std::shared_ptr<TableView>& tableView() const { return table_; }

 protected:
  FontPickerViewController();

  void loadView() override;

 private:
  class Rows;
  std::vector<std::string> families_;
  std::string selected_;
  std::weak_ptr<FontPickerViewControllerDelegate> delegate_;
  std::shared_ptr<TableView> table_;
  std::shared_ptr<Rows> rows_;
};

}  // namespace plat::ui
