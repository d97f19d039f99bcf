#pragma once

// A session folder in a fresh data folder, a layer stack, and an editor
// context that records what the actions ask of it; layers are made with
// small one-colour images whose colour tells which version file was read.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/oZImage.h"
#include "document/KPActionContext.h"
#include "document/KPActionHistory.h"
#include "document/KPLayerStack.h"
#include "support/TempDir.h"

class KPLayer;

namespace documenttest {

class RecordingContext : public KPActionContext {
 public:
  KPLayerStack stack;
  bool classic = false;
  std::vector<std::string> messages;
  std::vector<std::string> failures;
  std::vector<std::string> calls;  // "bake:<id>", "text:<id>", ...
  int snapshotImages = 0;
  int maskResets = 0;
  int zoomResets = 0;
  int refreshes = 0;
  // Called from inside the hooks (to try recording during an undo).
  std::function<void()> duringHook;

  KPLayerStack& layerStack() override { return stack; }
  bool isClassicVersion() const override { return classic; }
  void showMessage(const std::string& message) override { messages.push_back(message); }
  void showSaveFailure(const std::string& message) override { failures.push_back(message); }
  void refreshEditorView() override { ++refreshes; }
  void saveProjectSnapshotImage() override { ++snapshotImages; }
  void resetMaskHistory() override { ++maskResets; }
  void resetZoomForCurrentLayer() override { ++zoomResets; }
  bool bakeSavedFilter(KPLayer& layer) override;
  void resetSavedFilter(KPLayer& layer) override;
  void renderLayerText(KPLayer& layer) override;
  void renderLayerShape(KPLayer& layer) override;
  void activateAdjustParams(KPLayer& layer) override;

 private:
  void record(const char* what, const KPLayer& layer);
};

class HistoryFixture : public ::testing::Test {
 public:
  static std::filesystem::path sessionFile(const std::string& name);

 protected:
  void SetUp() override;
  void TearDown() override;

  static bool gpuAvailable();
  static std::vector<std::string> sessionFiles();
  static std::vector<uint8_t> historyBytes();

  // The colour a layer's version file carries: distinct per (ID, sequence).
  static oZRGBAColor versionColour(int32_t layerID, int32_t editSequence);
  // The colour read back from the layer's image (centre pixel).
  static oZRGBAColor colourOf(const KPLayer& layer);
  static bool colourNear(const oZRGBAColor& a, const oZRGBAColor& b);

  // A new layer (new ID from the session counter) at sequence 0 whose files
  // are written, appended on top and made current, recorded as an add.
  std::shared_ptr<KPLayer> addLayer(const oZBlendInfo& info);
  // Raises the sequence, writes the new version's files and records a type
  // 6 action with the given placements.
  void editLayerPixels(const std::shared_ptr<KPLayer>& layer, const std::string& name = {});
  static void writeVersion(KPLayer& layer);

  testsupport::TempDir folder;
  std::shared_ptr<RecordingContext> context = std::make_shared<RecordingContext>();
  std::unique_ptr<KPActionHistory> history;
};

}  // namespace documenttest
