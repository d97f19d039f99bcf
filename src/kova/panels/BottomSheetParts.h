#pragma once

// The parts the two picking sheets of the second interface (the edit tools
// chooser and the adjustment chooser) are built of alike: the title strip
// over the grid, the sheet's shadow (under the title on phones, under the
// whole sheet on tablets), the grid of 90-point chooser cells with its
// spacing, the one-finger drag recogniser on the grid, and the dimming
// background whose tap closes the sheet. Each sheet keeps its own title,
// sizes, sections and slides. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/GestureRecognizer.h"

namespace plat::ui {
class CollectionView;
class CollectionViewFlowLayout;
class Label;
class PanGestureRecognizer;
class TapGestureRecognizer;
class View;
}  // namespace plat::ui

// The title strip: centred white text in Avenir Medium 16.
std::shared_ptr<plat::ui::Label> makeSheetTitle(plat::Rect frame, uint32_t autoresizing);
// The title's text and the sheet's shadow for the device.
void styleSheet(plat::ui::View& root, plat::ui::Label& title, const std::string& text);
// The grid below the title, filling the rest of `bounds`, its cells chooser
// cells `itemSide` square, clear and without a sideways indicator.
std::shared_ptr<plat::ui::CollectionView> makeSheetGrid(
    plat::Rect bounds, double titleHeight, const std::shared_ptr<plat::ui::CollectionViewFlowLayout>& layout,
    double itemSide, const std::string& identifier);
// Item size, spacing for a sheet `width` wide and the section inset.
void layoutSheetGrid(plat::ui::CollectionViewFlowLayout& layout, double itemSide, double interitemSpacing);
// A one-finger pan on the grid that calls `action`, `delegate` its delegate.
std::shared_ptr<plat::ui::PanGestureRecognizer> installSheetPan(
    plat::ui::View& grid, std::function<void(plat::ui::GestureRecognizer&)> action,
    const std::shared_ptr<plat::ui::GestureRecognizerDelegate>& delegate);

// The background over `host`, black at `alpha` and faded out for the slide
// in; a tap on it, or Escape while it is shown, calls `touched`.
struct SheetBackground {
  std::shared_ptr<plat::ui::View> view;
  std::shared_ptr<plat::ui::TapGestureRecognizer> tap;
};
SheetBackground makeSheetBackground(plat::ui::View& host, double alpha, const std::string& identifier,
                                    std::function<void()> touched);
