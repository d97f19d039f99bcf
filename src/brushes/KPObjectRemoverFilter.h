#pragma once

// The pass of the "Erase" tool. It keeps two full-size working copies of the
// current layer: the input (the state before the next removal) and the
// output (the result shown and, on apply, written into the layer). A new
// erase request number in the parameter store fills the marked area of the
// input into the output with the inpainter; each removal becomes one
// "ObjRemove" step of the tool undo ring, which undo and redo replay.
//
// What it promises
// - Each erase request is acted on once, and its outcome is reported beside
//   the request number (lastResult): kDone, the inpainter's codes, or
//   kNotRecorded when the step could not be written, in which case the
//   removal is taken back (output = input) and a toast says so.
// - An undo or redo whose step cannot be read changes neither copy and
//   leaves the ring where it was, with a toast.
// - The layer's own alpha is what the display and apply write; the copies'
//   alpha is working state.
// Main thread (the editor's render thread).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "gpu/KPFilterProjector.h"

class KPInpainter;
class KPMetalImageCropper;
class KPUndoRedoManager;
class oZImage;
class oZImageProjector;

class KPObjectRemoverFilter : public KPFilterProjector {
 public:
  static constexpr int32_t kNotRecorded = 3;
  struct Result {
    int32_t sequence = 0;
    int32_t code = 0;
    friend bool operator==(const Result&, const Result&) = default;
  };
  // The outcome of the last request acted on by any remover pass.
  static Result lastResult();
  static void resetLastResult();

  KPObjectRemoverFilter();
  ~KPObjectRemoverFilter() override;

  std::string getFragmentShader() const override { return "noop_filter_fragment_shader"; }
  bool shouldDoubleTapZoom() const override { return false; }
  bool affectsAlpha() const override { return true; }
  bool showWaitCursor() const override { return true; }
  bool supportsUndoRedo() const override { return true; }
  bool isDirty() const override;
  std::optional<std::string> customRightButton1() const override { return "rippleButton"; }
  std::optional<std::string> customRightButton2() const override;

  void removeObject();
  // False when the step could not be written.
  bool commitAction(plat::Rect rect);
  bool undoIfRequiredOnInputParams(const std::shared_ptr<KPMetalImage>& input, const plat::Value& params);
  bool redoIfRequiredOnInputParams(const std::shared_ptr<KPMetalImage>& input, const plat::Value& params);
  bool clearRedoIfRequiredOnInputParams(const std::shared_ptr<KPMetalImage>& input,
                                        const plat::Value& params);

  int32_t lastObjectRemoverSequence() const { return lastObjectRemoverSequence_; }
  void setLastObjectRemoverSequence(int32_t value) { lastObjectRemoverSequence_ = value; }
  const std::shared_ptr<KPMetalImage>& objectRemovedInput() const { return mObjectRemovedInput; }
  const std::shared_ptr<KPMetalImage>& objectRemovedOutput() const { return mObjectRemovedOutput; }
  // The ring the steps go to; the editor's tool ring unless set.
  void setUndoRedoManager(std::shared_ptr<KPUndoRedoManager> ring) { ring_ = std::move(ring); }

 protected:
  void initUniformBuffers() override;
  void preprocess(const std::shared_ptr<KPMetalImage>& image) override;
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;
  std::string passName() const override { return "KPObjectRemoverFilter"; }

 private:
  std::shared_ptr<KPUndoRedoManager> ring() const;
  bool takeFlag(const plat::Value& params, const char* key);
  // Puts the step's before crop into the input (undoing) or its after crop
  // into the output, and copies that over the other; false when the step
  // cannot be read or does not fit.
  bool replayStep(const std::filesystem::path& path, bool undoing);
  // Puts a stored crop into a copy inside the step's rectangle.
  void projectCrop(const oZImage& crop, plat::Rect rect, const std::shared_ptr<KPMetalImage>& target);
  std::shared_ptr<oZImage> opaqueCrop(const std::shared_ptr<KPMetalImage>& source, plat::Rect rect);
  void report(int32_t sequence, int32_t code);

  std::shared_ptr<plat::gpu::Buffer> mFSUniforms;
  std::shared_ptr<KPMetalImage> mObjectRemovedInput;
  std::shared_ptr<KPMetalImage> mObjectRemovedOutput;
  std::unique_ptr<KPInpainter> mInpainter;
  std::unique_ptr<KPMetalImageCropper> mCropper;
  std::unique_ptr<oZImageProjector> mProjector;
  int32_t lastObjectRemoverSequence_ = 0;
  std::shared_ptr<KPUndoRedoManager> ring_;
};
