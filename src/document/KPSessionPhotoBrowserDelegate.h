#pragma once

// What the sessions controller asks of the editor that presented it: start a
// new document from a picked photo, image or mask item (the picker's own
// operations), load the session made current, drop a document whose session
// was deleted, or keep the open document on cancel.

#include "io/picker/KPPhotoBrowserDelegate.h"

class KPSessionPhotoBrowserDelegate : public KPPhotoBrowserDelegate {
 public:
  virtual void photoBrowserLoadCurrentSession() = 0;
  virtual void photoBrowserCurrentSessionDeleted() = 0;
  // Before the controller closes to open another session or start a new one.
  virtual void photoBrowserWillStartNewSession() {}
};
