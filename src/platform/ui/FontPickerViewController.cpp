/*
 * Shows a modal sheet with a cancel bar above a table of font families, and reports the choice to
 * a delegate. The family list is taken once, at construction, and the row adapter indexes straight
 * into it, so row numbers and list positions must stay the same. A tapped row and a direct call to
 * pickFamily take the same path: check the name, store it, tell the delegate.
 */
#include "platform/ui/FontPickerViewController.h"

#include <algorithm>

#include "platform/graphics/Font.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/Toolbar.h"

namespace plat::ui {

namespace {

constexpr const char* kRow = "font";

}  // namespace

// Serves as both data source and delegate of the table. It holds a plain reference to the
// controller that creates it, so it must not be used after that controller is gone.
class FontPickerViewController::Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  explicit Rows(FontPickerViewController& owner) : owner_(owner) {}
  int64_t tableViewNumberOfRowsInSection(TableView&, int64_t) override {
    return int64_t(owner_.families_.size());
  }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table,
                                                                const IndexPath& path) override {
    auto cell = table.dequeueReusableCellWithIdentifierForIndexPath(kRow, path);
    const std::string& family = owner_.families_[size_t(path.row())];
    auto label = cell->textLabel();
    // A family without a face called "Regular" falls back to the system font, so its name is still
    // shown.
    label->setFont(
        graphics::Font::withFamily(family, "Regular", 17).value_or(graphics::Font::systemFont(17)));
    label->setText(family);
    // Both cases are set explicitly because a reused cell may still carry the checkmark of the row
    // it showed before.
    cell->setAccessoryType(family == owner_.selected_ ? TableViewCellAccessoryType::Checkmark
                                                      : TableViewCellAccessoryType::None);
    return cell;
  }
  void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& path) override {
    owner_.pickFamily(owner_.families_[size_t(path.row())]);
  }

 private:
  FontPickerViewController& owner_;
};

FontPickerViewController::FontPickerViewController() : families_(familyNames()) {
  setModalPresentationStyle(ModalPresentationStyle::FormSheet);
  setTitle("Fonts");
}

FontPickerViewController::~FontPickerViewController() = default;

std::vector<std::string> FontPickerViewController::familyNames() {
  return graphics::FontRegistry::textFamilyNames();
}

// A name outside the list is ignored: the selection stays and the delegate hears nothing. The
// selection is stored first, so the delegate already sees it through selectedFontFamily.
void FontPickerViewController::pickFamily(const std::string& family) {
  if (std::find(families_.begin(), families_.end(), family) == families_.end()) return;
  selected_ = family;
  if (auto d = delegate()) d->fontPickerViewControllerDidPickFont(*this, family);
}

// A delegate takes over the whole response, including any dismissal; the sheet closes itself only
// when there is no delegate and something presented it.
void FontPickerViewController::cancel() {
  if (auto d = delegate()) {
    d->fontPickerViewControllerDidCancel(*this);
  } else if (presentingViewController()) {
    dismissViewControllerAnimatedCompletion(true);
  }
}

void FontPickerViewController::loadView() {
  auto root = View::make<View>(Rect{0, 0, 540, 620});
  root->setBackgroundColor(graphics::Color::white());
  setView(root);
  auto bar = View::make<Toolbar>(Rect{0, 0, 540, Toolbar::kHeight});
  bar->setAutoresizingMask(AutoresizingFlexibleWidth);
  // The button's handler holds a weak reference, since a strong one would form a cycle:
  // controller, view, bar, item, handler and back to the controller.
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  bar->setItems({BarButtonItem::withSystemItem(BarButtonSystemItem::Cancel, [weakSelf](BarButtonItem&) {
    if (auto self = weakSelf.lock()) static_cast<FontPickerViewController&>(*self).cancel();
  })});
  root->addSubview(bar);
  table_ = View::make<TableView>(Rect{0, Toolbar::kHeight, 540, 620 - Toolbar::kHeight});
  table_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  table_->registerCellFactoryForReuseIdentifier([] { return View::make<TableViewCell>(); }, kRow);
  rows_ = std::make_shared<Rows>(*this);
  table_->setDataSource(rows_);
  table_->setDelegate(rows_);
  root->addSubview(table_);
}

}  // namespace plat::ui
