#pragma once

// The host of a settings panel. The panel has written the store and set its
// finalChange before either of the first two calls.

class KPToolSettingsDelegate {
 public:
  virtual ~KPToolSettingsDelegate() = default;
  virtual void toolSettingsParamsChanging() = 0;
  virtual void toolSettingsParamsChanged() = 0;
  // The panel's own apply and cancel (Kova interface); hosts that take them
  // answer true in the handles... flag.
  virtual bool handlesToolSettingsApply() const { return false; }
  virtual void toolSettingsApply() {}
  virtual bool handlesToolSettingsCancel() const { return false; }
  virtual void toolSettingsCancel() {}
};
