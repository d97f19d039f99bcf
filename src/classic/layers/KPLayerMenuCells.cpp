/*
 * Builds and fills the rows of a menu table. registerWith hands the table a factory that makes
 * cells without content, and fill later finds the label and the icon by their tags, so the tags
 * are the link between the two. The factory has to be registered before cells are asked for under
 * kReuseIdentifier.
 */
#include "classic/layers/KPLayerMenuCells.h"

#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

using plat::Rect;
using plat::graphics::Color;
using plat::ui::View;

void KPLayerMenuCells::registerWith(plat::ui::TableView& table, Style style) {
  // The table owns the factory, so it outlives every call.
  const plat::ui::TableView* owner = &table;
  table.registerCellFactoryForReuseIdentifier(
      [owner, style] {
        // Measured when a cell is made, not when the factory is registered, so the table may be
        // resized in between.
        const double width = owner->bounds().width();
        const double row = owner->rowHeight();
        auto cell = View::make<plat::ui::TableViewCell>(plat::ui::TableViewCellStyle::Default);
        cell->setBackgroundColor(Color::clear());
        // Only the width decides: a style whose width is 0 gets a background the size of the row.
        const plat::Size selected =
            style.selectedBackground.width > 0 ? style.selectedBackground : plat::Size{width, row};
        auto background = View::make<View>(Rect{0, 0, selected.width, selected.height});
        background->setBackgroundColor(oZSettings::getSettings().getSchemeColorPrimary());
        cell->setSelectedBackgroundView(background);
        const double side = style.iconSide;
        // The icon's centre lies row / 2 + 4 from the right edge. With a row of 44 and a side of
        // 24, x is width - 38 and y is 10, which leaves 14 at the right.
        auto icon = View::make<plat::ui::ImageView>(
            Rect{width - (row / 2 + side / 2 + 4), row / 2 - side / 2, side, side});
        icon->setTag(kIconTag);
        icon->setContentMode(plat::ui::ContentMode::ScaleAspectFit);
        icon->setAlpha(0.8);
        cell->contentView()->addSubview(icon);
        auto title = View::make<plat::ui::Label>(Rect{15, 0, 150, row});
        title->setTag(kTitleTag);
        title->setFont(plat::graphics::Font::namedOrSystem("Verdana", 14));
        title->setTextColor(Color::white());
        title->setBackgroundColor(Color::clear());
        title->setTextAlignment(plat::graphics::TextAlignment::Left);
        cell->contentView()->addSubview(title);
        return cell;
      },
      kReuseIdentifier);
}

void KPLayerMenuCells::fill(plat::ui::TableViewCell& cell, const std::string& title,
                            const std::string& image) {
  if (const auto label =
          std::dynamic_pointer_cast<plat::ui::Label>(cell.contentView()->viewWithTag(kTitleTag))) {
    label->setText(title);
    label->setAccessibilityLabel(title);
  }
  if (const auto icon =
          std::dynamic_pointer_cast<plat::ui::ImageView>(cell.contentView()->viewWithTag(kIconTag))) {
    if (auto picture = oZUtility::imageNamed(image)) icon->setImage(*picture);
  }
}
