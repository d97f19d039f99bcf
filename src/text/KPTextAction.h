#pragma once

// One record of the text tool's own undo and redo queues. It lives in memory
// only, while the tool is open, and holds its items in list form (angle
// relative to the layer).
//
// A transform or style record also keeps the item as it was just before the
// change (`previousTextData`), so that undoing it restores that item, whatever
// record stands before it in the queue.

#include <cstdint>
#include <memory>

class KPTextData;

class KPTextAction {
 public:
  enum Type : int32_t { kAdd = 0, kDelete = 1, kTransform = 2, kStyle = 3, kSelect = 4 };

  int32_t actionType() const { return actionType_; }
  void setActionType(int32_t value) { actionType_ = value; }
  const std::shared_ptr<KPTextData>& textData() const { return textData_; }
  void setTextData(std::shared_ptr<KPTextData> value) { textData_ = std::move(value); }
  int64_t objectIndex() const { return objectIndex_; }
  void setObjectIndex(int64_t value) { objectIndex_ = value; }
  const std::shared_ptr<KPTextData>& previousTextData() const { return previousTextData_; }
  void setPreviousTextData(std::shared_ptr<KPTextData> value) { previousTextData_ = std::move(value); }

  // A transform or style record: the item's state before and after the change.
  bool changesItem() const { return actionType_ == kTransform || actionType_ == kStyle; }

 private:
  int32_t actionType_ = kAdd;
  std::shared_ptr<KPTextData> textData_;
  int64_t objectIndex_ = 0;
  std::shared_ptr<KPTextData> previousTextData_;
};
