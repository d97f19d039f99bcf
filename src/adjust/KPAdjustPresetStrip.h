#pragma once

// The strip of presets an adjustment panel shows in its slider's row, in
// place of the slider: one row of cells scrolling sideways, centred on the
// slider's row and stretching with the panel, items as tall as the strip.
// It belongs to its panel and lives no longer. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"

namespace plat::ui {
class CollectionView;
class CollectionViewCell;
class CollectionViewDataSource;
class CollectionViewDelegate;
class CollectionViewFlowLayout;
class View;
}  // namespace plat::ui

class KPAdjustPresetStrip {
 public:
  static constexpr double kHeight = 48;
  using CellFactory = std::function<std::shared_ptr<plat::ui::CollectionViewCell>(plat::Rect frame)>;

  // Adds the strip to `root`, centred on the row of `slider`.
  void load(plat::ui::View& root, const plat::Rect& slider);
  // `panel` as the strip's delegate and data source; cells are made by
  // `make` at the item size of the layout (a square of the strip's height
  // before there is one) while the panel lives; a clear background and no
  // scroll indicator.
  template <class Panel>
  void attach(const std::shared_ptr<Panel>& panel, CellFactory make, const std::string& reuseIdentifier) {
    attach(std::shared_ptr<plat::ui::CollectionViewDelegate>(
               panel, static_cast<plat::ui::CollectionViewDelegate*>(panel.get())),
           std::shared_ptr<plat::ui::CollectionViewDataSource>(
               panel, static_cast<plat::ui::CollectionViewDataSource*>(panel.get())),
           panel, std::move(make), reuseIdentifier);
  }
  void attach(std::shared_ptr<plat::ui::CollectionViewDelegate> delegate,
              std::shared_ptr<plat::ui::CollectionViewDataSource> source, std::weak_ptr<const void> owner,
              CellFactory make, const std::string& reuseIdentifier);
  // A new layout set on the strip: items `itemWidth` wide, 1 point apart
  // across, `lineSpacing` along the row and 1 point in from its ends.
  void setLayout(double itemWidth, double lineSpacing);
  // Items `width` wide and as tall as the strip, once there is a layout.
  void setItemWidth(double width);

  std::shared_ptr<plat::ui::CollectionView> view() const { return view_.lock(); }

 private:
  std::weak_ptr<plat::ui::CollectionView> view_;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> layout_;
};
