/*
 * Finds the top-most controller, anchors the question's popover, if it has one, to the cell of the
 * row, and presents the question there; without a controller it logs the title and returns false.
 */
#include "brushsettings/KPBrushQuestion.h"

#include "platform/foundation/Log.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/PopoverPresentationController.h"

namespace ui = plat::ui;

bool KPBrushQuestion::presentAtCell(const std::shared_ptr<ui::AlertController>& question,
                                    const std::shared_ptr<ui::CollectionView>& cells, int64_t row) {
  const auto presenter = ui::ViewController::topMostController();
  if (!presenter) {
    plat::logWarning("No screen to ask \"{}\" on", question->title());
    return false;
  }
  if (const auto popover = question->popoverPresentationController(); popover && cells) {
    if (const auto cell = cells->cellForItemAtIndexPath(ui::IndexPath::forItemInSection(row, 0))) {
      // The source rect is read in the coordinates of the source view, hence the cell's bounds and
      // not its frame.
      popover->setSourceView(cell);
      popover->setSourceRect(cell->bounds());
    }
  }
  return presenter->presentViewControllerAnimatedCompletion(question, true);
}
