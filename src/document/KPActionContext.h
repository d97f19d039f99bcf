#pragma once

// What document actions and the history need of the editor around them: the
// layer stack they change, the toast, the save-failure alert, the session preview, the mask history,
// the canvas zoom, and the layer-content services of the filter, text, shape
// and adjustment subsystems. The editor state provides it; tests provide
// their own. Passed explicitly, so that nothing here reaches for a global.
//
// Called on the main thread only.

#include <string>

class KPLayer;
class KPLayerStack;

class KPActionContext {
 public:
  virtual ~KPActionContext() = default;

  // --- editor state
  virtual KPLayerStack& layerStack() = 0;
  // The classic edition makes the top layer current after every undo and redo.
  virtual bool isClassicVersion() const = 0;
  // The one shared toast.
  virtual void showMessage(const std::string& message) = 0;
  // A change that could not be saved: a message that stays until it is read.
  virtual void showSaveFailure(const std::string& message) = 0;
  virtual void saveProjectSnapshotImage() = 0;
  virtual void resetMaskHistory() = 0;
  // The current editor view fits its zoom to the current layer again.
  virtual void resetZoomForCurrentLayer() = 0;
  // The current editor view draws the stack again and lists its layers anew,
  // after a change made outside its own undo and redo.
  virtual void refreshEditorView() = 0;

  // --- layer content
  // Renders the layer's saved colour filter into its image when the filter is
  // active and live filters are off; whether it ran.
  virtual bool bakeSavedFilter(KPLayer& layer) = 0;
  // Resets every group of the layer's saved filter in its attributes.
  virtual void resetSavedFilter(KPLayer& layer) = 0;
  // Draw the layer's text or shape items over its current image.
  virtual void renderLayerText(KPLayer& layer) = 0;
  virtual void renderLayerShape(KPLayer& layer) = 0;
  // Takes the layer's adjustment parameters into use.
  virtual void activateAdjustParams(KPLayer& layer) = 0;
};
