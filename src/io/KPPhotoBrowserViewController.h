#pragma once

// The refresh requests that reach the image picker from outside. Each acts
// on the picker's source only while the picker exists; the picker itself is
// not part of the program yet, so both have nothing to refresh.

class KPPhotoBrowserViewController {
 public:
  // Makes an active pasteboard source check the pasteboard again.
  static void updatePasteboard();
  // Makes the mask-library source reload its list.
  static void updateMaskLibrary();
};
