/*
 * Runs the base class's loading, then paints the view dark grey.
 */
#include "io/picker/KPEmptyPhotoSource.h"

#include "platform/ui/View.h"

void KPEmptyPhotoSource::viewDidLoad() {
  KPPhotoSourceViewController::viewDidLoad();
  view()->setBackgroundColor(plat::graphics::Color::fromBytes(28, 28, 28));
}
