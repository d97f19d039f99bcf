#pragma once

// Mask tests on an open session: a fresh session folder and, on request, a
// current layer in a new layer stack of the editor state. The mask history
// is emptied at the end.

#include <filesystem>
#include <memory>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "masks/oZMaskHistory.h"
#include "support/EditorStateTest.h"

class MaskSessionFixture : public EditorStateTest {
 protected:
  void SetUp() override {
    EditorStateTest::SetUp();
    oZCommon::setSessionFolder("session");
    session_ = oZCommon::getLibraryFolder(true);
    std::filesystem::create_directories(session_);
  }
  void TearDown() override {
    if (const auto history = oZAppData::getAppData()->maskHistory()) history->resetHistory();
    oZCommon::setSessionFolder("");
    EditorStateTest::TearDown();
  }

  // Puts the layers, bottom first, in a new stack; the last is current.
  static void makeStack(const std::vector<std::shared_ptr<KPLayer>>& layers) {
    auto stack = std::make_shared<KPLayerStack>();
    for (const auto& layer : layers) stack->setCurrentLayerIndex(stack->addLayer(layer));
    oZAppData::getAppData()->setLayerStack(stack);
  }
  static std::shared_ptr<KPLayer> layerWith(std::shared_ptr<KPMetalImage> image,
                                            const oZBlendInfo& placement) {
    auto layer = KPLayer::initWithTexture(std::move(image));
    layer->setBlendInfo(placement);
    return layer;
  }

  std::filesystem::path session_;
};
