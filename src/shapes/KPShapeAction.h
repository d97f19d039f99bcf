#pragma once

// One step of the shape tool's own undo: what changed in the tool view's
// list of shapes being edited. Steps live only as long as the tool view;
// the view replays them (replay() here does nothing).
//
// Kinds: 1 add, 2 delete, 3 transform, 4 style change, 5 activation.
// A transform or style step also keeps the entry's state from before the
// change, which its undo brings back.

#include <cstdint>
#include <memory>

class KPShapeData;

class KPShapeAction {
 public:
  static constexpr int32_t kAdd = 1;
  static constexpr int32_t kDelete = 2;
  static constexpr int32_t kTransform = 3;
  static constexpr int32_t kStyle = 4;
  static constexpr int32_t kActivate = 5;

  KPShapeAction(int32_t actionType, std::shared_ptr<KPShapeData> shapeData, int64_t objectIndex,
                std::shared_ptr<KPShapeData> previousData = nullptr);

  void replay() const {}

  int32_t actionType() const { return actionType_; }
  const std::shared_ptr<KPShapeData>& shapeData() const { return shapeData_; }
  int64_t objectIndex() const { return objectIndex_; }
  // Transform and style steps: the entry before the change; null otherwise.
  const std::shared_ptr<KPShapeData>& previousData() const { return previousData_; }

 private:
  int32_t actionType_;
  std::shared_ptr<KPShapeData> shapeData_;
  int64_t objectIndex_;
  std::shared_ptr<KPShapeData> previousData_;
};
