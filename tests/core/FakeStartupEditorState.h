/*
 * Stands in for the editor in start-up tests: some requests are appended to one ordered log of
 * strings, others just overwrite a public field, so a test can check both the order of calls and
 * the state they leave.
 */
#pragma once

// An editor state that records what start-up asks of it.

#include <memory>
#include <string>
#include <vector>

#include "core/KPStartupEditorState.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Event.h"

class FakeStartupEditorState : public KPStartupEditorState {
 public:
  void setPauseMetalRenderLoop(bool pause) override { paused = pause; }
  void notifyTouchEventObservers(const plat::ui::Event& event) override {
    calls.push_back("touches:" + std::to_string(event.allTouches().size()));
  }
  void setLoadingLastSession(bool value) override {
    loadingLastSession = value;
    calls.push_back(value ? "loadingLastSession:YES" : "loadingLastSession:NO");
  }
  bool isClassicVersion() const override { return classic; }
  void installSampleProjects() override { calls.push_back("installSampleProjects"); }
  void unloadCurrentProject() override { calls.push_back("unloadCurrentProject"); }
  void setPendingImageToEdit(std::shared_ptr<const plat::graphics::Image> image) override {
    pendingImage = std::move(image);
  }
  void setVideoEditorImageTag(std::string tag) override { videoEditorImageTag = std::move(tag); }
  void shutDown() override { calls.push_back("shutDown"); }

  bool classic = false;
  // Starts true, as does loadingLastSession, so a test can tell that start-up really set it to
  // false.
  bool paused = true;
  bool loadingLastSession = true;
  // Holds touches, session-loading changes, project calls and shutDown in call order; the pause
  // flag, pending image and tag leave no entry here.
  std::vector<std::string> calls;
  std::shared_ptr<const plat::graphics::Image> pendingImage;
  std::string videoEditorImageTag;
};
