#pragma once

// The calls that start-up makes on the editor state (oZAppData), named as
// the editor state names them. The editor state answers them; start-up holds
// it through this interface so that it can be tested without the render loop.

#include <memory>
#include <string>

#include "platform/graphics/Forward.h"
#include "platform/ui/Forward.h"

class KPStartupEditorState {
 public:
  virtual ~KPStartupEditorState() = default;

  virtual void setPauseMetalRenderLoop(bool pause) = 0;
  virtual void notifyTouchEventObservers(const plat::ui::Event& event) = 0;
  virtual void setLoadingLastSession(bool value) = 0;
  virtual bool isClassicVersion() const = 0;
  virtual void installSampleProjects() = 0;
  virtual void unloadCurrentProject() = 0;
  virtual void setPendingImageToEdit(std::shared_ptr<const plat::graphics::Image> image) = 0;
  virtual void setVideoEditorImageTag(std::string tag) = 0;
  // The last call, at the end of the program: waits for the work the state
  // left running and releases it.
  virtual void shutDown() = 0;
};
