#pragma once

// Start-up's view of the one editor state: forwards each call to oZAppData.
// Making it makes the canvas geometry, whose creation makes the editor state
// with its render loop, in the place the launch order gives them.

#include <memory>

#include "core/KPStartupEditorState.h"

class oZAppData;

class KPEditorStartupState : public KPStartupEditorState {
 public:
  static std::shared_ptr<KPStartupEditorState> create();

  explicit KPEditorStartupState(std::shared_ptr<oZAppData> appData);

  void setPauseMetalRenderLoop(bool pause) override;
  void notifyTouchEventObservers(const plat::ui::Event& event) override;
  void setLoadingLastSession(bool value) override;
  bool isClassicVersion() const override;
  void installSampleProjects() override;
  void unloadCurrentProject() override;
  void setPendingImageToEdit(std::shared_ptr<const plat::graphics::Image> image) override;
  void setVideoEditorImageTag(std::string tag) override;
  void shutDown() override;

 private:
  std::shared_ptr<oZAppData> appData_;
};
