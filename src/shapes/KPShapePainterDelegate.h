#pragma once

// What a shape painter reports to the shape tool view. Every record passed
// is a new one describing the shape under edit at the moment of sending.

#include <memory>

class KPShapeData;

class KPShapePainterDelegate {
 public:
  virtual ~KPShapePainterDelegate() = default;

  // A drag passed the creation threshold; and at the end of every touch
  // while the painter holds a shape, before any other message of it.
  virtual void shapeCreated() = 0;
  // A freshly started shape was cancelled before it was shown.
  virtual void shapeCancelled() = 0;
  virtual void shapeAdded(const std::shared_ptr<KPShapeData>& data) = 0;
  // A touch ended away from the held shape: it is committed.
  virtual void shapeAccepted(const std::shared_ptr<KPShapeData>& data) = 0;
  // Declared for the tool view; no painter sends it.
  virtual void shapeChanged(const std::shared_ptr<KPShapeData>& data) = 0;
  // A gesture or a handle drag changed the held shape.
  virtual void shapeTransformed(const std::shared_ptr<KPShapeData>& data) = 0;
  // The held shape's style changed.
  virtual void shapeRenderChange(const std::shared_ptr<KPShapeData>& data) = 0;
};
