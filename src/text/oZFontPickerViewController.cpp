/*
 * Fills a table with installed face names and reports the chosen one to a weakly held delegate.
 * The row count, the cells, the taps and the starting selection all read fillInFontNames, so row n
 * stands for name n of that shared list. The form is fixed when the view loads: viewDidLoad reads
 * simplistic_ and currentFont_, so both have to be set earlier. The floating form also adds a
 * clear view to the top-most screen, and cleanup takes it away, at the latest from the destructor.
 */
#include "text/oZFontPickerViewController.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "core/oZUtility.h"
#include "platform/foundation/Localization.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/ui/FontPickerViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/VisualEffectView.h"
#include "text/oZFontPickerDelegate.h"
#include "uikit/KPTouchObserver.h"

using plat::Rect;
using plat::graphics::Color;
using plat::ui::View;
namespace ui = plat::ui;

namespace {

constexpr double kCornerRadius = 8;
constexpr uint32_t kFollowSize = ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight;

// The characters are taken as unsigned because std::tolower is undefined for negative values other
// than EOF. Names that differ only in case compare as equal.
bool lessIgnoringCase(const std::string& a, const std::string& b) {
  const auto lower = [](unsigned char c) { return std::tolower(c); };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](unsigned char x, unsigned char y) { return lower(x) < lower(y); });
}

std::vector<std::string> buildFontNames() {
  const auto& custom = oZUtility::getCustomFonts();
  const std::set<std::string> customNames(custom.begin(), custom.end());
  std::vector<std::string> names;
  for (const auto& family : ui::FontPickerViewController::familyNames()) {
    for (auto& face : plat::graphics::FontRegistry::faceNamesOfFamily(family)) {
      if (!customNames.contains(face)) names.push_back(std::move(face));
    }
  }
  // Sorts the faces of all families together, so "arial" comes before "Courier", where plain byte
  // order would put it after. Names equal but for case keep the order they were found in.
  std::stable_sort(names.begin(), names.end(), lessIgnoringCase);
  return names;
}

}  // namespace

oZFontPickerViewController::~oZFontPickerViewController() {
  // The clear view sits in another controller's view tree, so it would stay there after this
  // picker's end if it were not removed here.
  cleanup();
}

const std::vector<std::string>& oZFontPickerViewController::fillInFontNames() {
  // Made again once fonts were added, so that the list offers them.
  static std::vector<std::string> names;
  static std::optional<unsigned> madeAt;
  // An empty madeAt differs from any number, so the first call builds the list even at generation
  // 0; later calls build it again only when the generation has changed. Callers get a reference to
  // the static list itself, so a rebuild changes the contents under anyone who kept it.
  if (const unsigned generation = plat::graphics::FontRegistry::generation(); madeAt != generation) {
    names = buildFontNames();
    madeAt = generation;
  }
  return names;
}

void oZFontPickerViewController::loadView() {
  auto root = View::make<View>(Rect{{0, 0}, kSize});
  // The header label takes the top 45 points, which leaves the table 300 - 45 = 255.
  fontNameTable_ =
      View::make<ui::TableView>(Rect{0, kHeaderHeight, kSize.width, kSize.height - kHeaderHeight});
  fontNameTable_->setAutoresizingMask(kFollowSize);
  root->addSubview(fontNameTable_);
  setView(root);
}

void oZFontPickerViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  const auto self = std::static_pointer_cast<oZFontPickerViewController>(shared_from_this());
  const auto& root = view();
  root->setCornerRadius(kCornerRadius);
  root->setClipsToBounds(true);
  if (!simplistic_) {
    mBlurView_ = View::make<ui::VisualEffectView>(ui::BlurEffectStyle::Dark, root->bounds());
    mBlurView_->setAutoresizingMask(kFollowSize);
    // The sheen is later put at index 0 as well, so from the bottom up the order is sheen, blur,
    // table, header label.
    root->insertSubviewAtIndex(mBlurView_, 0);
  }
  fillInFontNames();

  fontNameTable_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(self, this));
  fontNameTable_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(self, this));
  fontNameTable_->setBackgroundColor(Color::clear());
  fontNameTable_->setRowHeight(kRowHeight);
  fontNameTable_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
  fontNameTable_->registerCellFactoryForReuseIdentifier(
      [] { return View::make<ui::TableViewCell>(ui::TableViewCellStyle::Default); }, kCellIdentifier);

  if (!simplistic_) {
    mTouchObserver_ = KPTouchObserver::create();
    mTouchObserver_->addObserveView(root);
    mTouchObserver_->setDelegate(std::shared_ptr<KPTouchObserverDelegate>(self, this));
    root->setBorderWidth(1);
    root->setBorderColor(Color::white(0.5));
    root->setBackgroundColor(Color{0.2, 0.2, 0.2, 0.7});
  }
  fontNameTable_->reloadData();
  // Comes after the reload so that the row to select is there.
  selectCurrentFont();

  auto sheen = View::make<ui::ImageView>(root->bounds());
  if (const auto image = oZUtility::imageNamed("menuGradient.png")) sheen->setImage(*image);
  sheen->setContentMode(ui::ContentMode::ScaleToFill);
  sheen->setAutoresizingMask(kFollowSize);
  sheen->setCornerRadius(kCornerRadius);
  sheen->setClipsToBounds(true);
  sheen->setAlpha(0.3);
  sheen->setUserInteractionEnabled(false);
  root->insertSubviewAtIndex(sheen, 0);

  if (!simplistic_) {
    // Added while the view loads, so a card that its owner puts on the same screen afterwards lies
    // above this view.
    if (const auto top = oZUtility::topMostController()) {
      mBackgroundView_ = View::make<View>(top->view()->bounds());
      mBackgroundView_->setAutoresizingMask(kFollowSize);
      mBackgroundView_->setBackgroundColor(Color::clear());
      top->view()->addSubview(mBackgroundView_);
    }
  } else {
    root->setBackgroundColor(Color::clear());
  }

  mHeaderLabel_ = View::make<ui::Label>(Rect{0, 0, kSize.width, kHeaderHeight});
  mHeaderLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  mHeaderLabel_->setText(L("System Fonts"));
  mHeaderLabel_->setTextColor(Color::white());
  mHeaderLabel_->setBackgroundColor(Color{0.1, 0.1, 0.1, 1});
  mHeaderLabel_->setTextAlignment(plat::graphics::TextAlignment::Center);
  mHeaderLabel_->setFont(plat::graphics::Font::namedOrSystem("Verdana-Bold", 16));
  root->addSubview(mHeaderLabel_);
}

void oZFontPickerViewController::selectCurrentFont() {
  // Without a font, or with one that is not in the list, such as a custom font, no row is
  // selected. The match is exact, case included.
  if (!currentFont_) return;
  const auto& names = fillInFontNames();
  const auto found = std::find(names.begin(), names.end(), *currentFont_);
  if (found == names.end()) return;
  fontNameTable_->selectRowAtIndexPathAnimatedScrollPosition(
      ui::IndexPath::forRowInSection(found - names.begin(), 0), true, ui::ScrollPositionCenteredVertically);
}

void oZFontPickerViewController::cleanup() {
  if (!mBackgroundView_) return;
  mBackgroundView_->removeFromSuperview();
  mBackgroundView_.reset();
}

void oZFontPickerViewController::touchedOutside(KPTouchObserver&) {
  // A touch that comes while the card is off the screen is ignored. Nothing is removed here:
  // closing is left to the owner, so further outside touches are reported until it acts.
  if (!isViewLoaded() || !view()->superview()) return;
  if (const auto listener = delegate()) listener->fontPickerClosed(*this);
}

int64_t oZFontPickerViewController::tableViewNumberOfRowsInSection(ui::TableView&, int64_t) {
  return static_cast<int64_t>(fillInFontNames().size());
}

std::shared_ptr<ui::TableViewCell> oZFontPickerViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  auto cell = table.dequeueReusableCellWithIdentifierForIndexPath(kCellIdentifier, path);
  // A missing selection view marks a cell not yet set up; a reused one already has it, so the view
  // is made once per cell.
  if (!cell->selectedBackgroundView()) {
    cell->setBackgroundColor(Color::clear());
    auto selection = View::make<View>(cell->bounds());
    selection->setBackgroundColor(Color{0, 0.6, 1, 1});
    cell->setSelectedBackgroundView(selection);
  }
  cell->setCornerRadius(5);
  cell->setClipsToBounds(true);
  const auto& name = fillInFontNames()[static_cast<size_t>(path.row())];
  const auto label = cell->textLabel();
  label->setTextColor(Color::white());
  label->setTextAlignment(plat::graphics::TextAlignment::Center);
  label->setFont(plat::graphics::Font::namedOrSystem(name, 16));
  label->setAdjustsFontSizeToFitWidth(true);
  label->setText(name);
  return cell;
}

void oZFontPickerViewController::tableViewWillDisplayHeaderViewForSection(ui::TableView&, View& header,
                                                                          int64_t) {
  header.setBackgroundColor(Color::clear());
  header.setCornerRadius(5);
  header.setClipsToBounds(true);
  // A header without subviews yields nullptr, which the cast passes on, so only a leading label is
  // centred.
  if (const auto label = std::dynamic_pointer_cast<ui::Label>(
          header.subviews().empty() ? nullptr : header.subviews().front()))
    label->setTextAlignment(plat::graphics::TextAlignment::Center);
}

void oZFontPickerViewController::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  const auto& names = fillInFontNames();
  // The list can be rebuilt after the table last loaded its rows, so the row is checked against
  // the list as it is now.
  if (path.row() < 0 || static_cast<size_t>(path.row()) >= names.size()) return;
  if (const auto listener = delegate())
    listener->fontPickedFontName(*this, names[static_cast<size_t>(path.row())]);
}
