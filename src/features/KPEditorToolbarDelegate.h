#pragma once

// The host of a running feature's top bar.

class KPEditorToolbarDelegate {
 public:
  virtual ~KPEditorToolbarDelegate() = default;
  virtual void toolbarCancel() = 0;
  virtual void toolbarAccept() = 0;
  virtual void toolbarToogleViewLayer() = 0;
  virtual void toolbarOpenTutorialVideo() = 0;
};
