#pragma once

// The owner of a layer-operations object: told just before an operation
// changes the stack and once it has finished. Refusals send neither.

class KPLayerOperationDelegate {
 public:
  virtual ~KPLayerOperationDelegate() = default;
  virtual void loLayerStackWillModify() = 0;
  virtual void loLayerStackModified() = 0;
};
