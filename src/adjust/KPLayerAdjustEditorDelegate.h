#pragma once

// Told once when the adjustment editor's panel has gone.

class KPLayerAdjustEditorDelegate {
 public:
  virtual ~KPLayerAdjustEditorDelegate() = default;
  virtual void adjustEditorClosed() = 0;
};
