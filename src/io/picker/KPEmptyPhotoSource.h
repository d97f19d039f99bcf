#pragma once

// Stands in the picker for a source type whose source is not part of the
// program: an empty screen that offers nothing to accept.

#include "io/picker/KPPhotoSourceViewController.h"

class KPEmptyPhotoSource : public KPPhotoSourceViewController {
 protected:
  KPEmptyPhotoSource() = default;
  void viewDidLoad() override;
};
