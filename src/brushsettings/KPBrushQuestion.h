#pragma once

// Presents a question of the brush screens on the top-most screen; as an
// action sheet on a tablet it points at the cell of `row` in `cells`.

#include <cstdint>
#include <memory>

namespace plat::ui {
class AlertController;
class CollectionView;
}  // namespace plat::ui

class KPBrushQuestion {
 public:
  // False (and a log line) when no screen could present it.
  static bool presentAtCell(const std::shared_ptr<plat::ui::AlertController>& question,
                            const std::shared_ptr<plat::ui::CollectionView>& cells, int64_t row);
};
