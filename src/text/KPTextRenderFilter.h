#pragma once

// The Text feature's pass: the current layer projected onto the canvas with
// the store's text image (textToolTextImage: every text but the selected one,
// the layer's pixel size) laid over it as the accept will draw the texts into
// the layer. Without a text image a 2 x 2 cleared dummy is bound, so nothing
// is overlaid. It names the tool's three buttons (delete, snap, add) and asks
// for undo and redo; the tool view answers the buttons.

#include <memory>
#include <optional>
#include <string>

#include "gpu/KPFilterProjector.h"

class KPTextRenderFilter : public KPFilterProjector {
 public:
  static constexpr int kDummySide = 2;

  using KPFilterProjector::KPFilterProjector;

  bool shouldDoubleTapZoom() const override { return true; }
  bool isTypeProjected() const override { return true; }
  bool supportsUndoRedo() const override { return true; }
  std::optional<std::string> customLeftButton3() const override { return "deleteBin"; }
  std::optional<std::string> customRightButton2() const override { return "add"; }
  // Follows the store's textToolEnableSnap.
  std::optional<std::string> customRightButton1() const override;
  std::optional<std::string> customRightButton1Label() const override;
  std::string getFragmentShader() const override { return "text_filter_fragment_shader"; }

  // The image bound at fragment texture 1 by the next frame.
  std::shared_ptr<KPMetalImage> textImageForFrame();
  const std::shared_ptr<KPMetalImage>& dummyTexture() const { return mDummyTexture; }

 protected:
  void initUniformBuffers() override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPTextRenderFilter"; }

 private:
  std::shared_ptr<plat::gpu::Buffer> mFSUniforms;
  std::shared_ptr<KPMetalImage> mDummyTexture;
};
