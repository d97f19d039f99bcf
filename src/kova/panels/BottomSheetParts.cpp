/*
 * Builds the separate pieces of a bottom sheet, keeping no state between calls. The title and the
 * grid come back unattached, so the caller adds them to its sheet, while the background is added
 * to its host here. The layout handed to makeSheetGrid is the one layoutSheetGrid fills in, so the
 * caller keeps it to set sizes and spacing again.
 */
#include "kova/panels/BottomSheetParts.h"

#include "core/oZCommon.h"
#include "kova/panels/KPToolChooserCell.h"
#include "platform/graphics/Font.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/KeyCommands.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

std::shared_ptr<ui::Label> makeSheetTitle(Rect frame, uint32_t autoresizing) {
  auto title = ui::View::make<ui::Label>(frame);
  title->setAutoresizingMask(autoresizing);
  title->setTextAlignment(plat::graphics::TextAlignment::Center);
  title->setTextColor(Color::white());
  title->setFont(plat::graphics::Font::namedOrSystem("Avenir-Medium", 16));
  return title;
}

void styleSheet(ui::View& root, ui::Label& title, const std::string& text) {
  if (oZCommon::isInterfaceiPhone()) {
    title.setShadowColor(Color::black());
    title.setShadowOpacity(1);
    title.setShadowRadius(2);
    title.setShadowOffset({0, 0});
  } else {
    root.setShadowColor(Color::black());
    root.setShadowOpacity(1);
    root.setShadowRadius(5);
    root.setShadowOffset({5, -5});
  }
  title.setText(text);
  title.setBackgroundColor(Color{0.1, 0.1, 0.1, 0.2});
}

// Only the size of `bounds` counts, not its origin: a 320 by 400 sheet with a 40-point title gives
// a grid at y 40, 360 high.
std::shared_ptr<ui::CollectionView> makeSheetGrid(Rect bounds, double titleHeight,
                                                  const std::shared_ptr<ui::CollectionViewFlowLayout>& layout,
                                                  double itemSide, const std::string& identifier) {
  auto grid = ui::View::make<ui::CollectionView>(
      Rect{0, titleHeight, bounds.width(), bounds.height() - titleHeight}, layout);
  grid->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  // The factory keeps its own copy of `itemSide`, so a different side given later to
  // layoutSheetGrid alters the layout but not the size new cells are made at.
  grid->registerCellFactoryForReuseIdentifier(
      [itemSide] {
        return ui::View::make<KPToolChooserCell>(Rect{0, 0, itemSide, itemSide});
      },
      KPToolChooserCell::kReuseIdentifier);
  grid->setBackgroundColor(Color::clear());
  grid->setShowsHorizontalScrollIndicator(false);
  grid->setAccessibilityIdentifier(identifier);
  return grid;
}

// The spacing is a minimum: three 90-point cells with spacing 15 need 10 + 270 + 30 + 10 = 320
// points of width. The inset is zero at the bottom.
void layoutSheetGrid(ui::CollectionViewFlowLayout& layout, double itemSide, double interitemSpacing) {
  layout.setItemSize({itemSide, itemSide});
  layout.setMinimumInteritemSpacing(interitemSpacing);
  constexpr double kLineSpacing = 15;
  layout.setMinimumLineSpacing(kLineSpacing);
  layout.setSectionInset({10, 10, 0, 10});
}

std::shared_ptr<ui::PanGestureRecognizer> installSheetPan(
    ui::View& grid, std::function<void(ui::GestureRecognizer&)> action,
    const std::shared_ptr<ui::GestureRecognizerDelegate>& delegate) {
  auto pan = ui::GestureRecognizer::make<ui::PanGestureRecognizer>(std::move(action));
  pan->setMinimumNumberOfTouches(1);
  pan->setMaximumNumberOfTouches(1);
  pan->setDelegate(delegate);
  grid.addGestureRecognizer(pan);
  return pan;
}

SheetBackground makeSheetBackground(ui::View& host, double alpha, const std::string& identifier,
                                    std::function<void()> touched) {
  SheetBackground background;
  background.view = ui::View::make<ui::View>(host.bounds());
  background.view->setBackgroundColor(Color::black(alpha));
  background.view->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  // This fades the whole view and is separate from the black's own `alpha`: with `alpha` 0.5,
  // raising the view to 1 gives the full half-black dimming.
  background.view->setAlpha(0);
  background.view->setAccessibilityIdentifier(identifier);
  host.addSubview(background.view);
  // The tap takes a copy of `touched`, because the original is moved into the key command below;
  // this step has to stay first.
  background.tap =
      ui::GestureRecognizer::make<ui::TapGestureRecognizer>([touched](ui::GestureRecognizer&) { touched(); });
  background.view->addGestureRecognizer(background.tap);
  // Escape closes the sheet as a tap beside it does.
  ui::KeyCommands::setCloseAction(background.view, std::move(touched));
  return background;
}
