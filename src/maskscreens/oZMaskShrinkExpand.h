#pragma once

// The blur and shrink panel's morphology: a square kernel of k x k erodes
// (shrinks) or dilates (expands) an 8-bit copy of a layer's alpha of at most
// 4096 pixels on its longer side; the result is written into the alpha of
// the full-size source pixels (brought back to their size when the copy is
// smaller), colour untouched. Every move starts again from the same input,
// so successive moves do not accumulate. The image edge neither erodes nor
// dilates.

#include <cstdint>
#include <vector>

class oZImage;

class oZMaskShrinkExpand {
 public:
  static constexpr int kMaxSide = 4096;

  // The slider's kernel: |round((v - 0.5) * 100)|, half away from zero.
  static int kernelSize(float shrinkValue);
  // The panel's change test on the shrink slider: |round((v - 0.5) * 50)| >= 1.
  static bool shrinkChanged(float shrinkValue);

  bool hasInput() const { return !input_.empty(); }
  void release();
  // Takes the alpha bytes (width x height, one a pixel) as the input.
  void setInput(std::vector<uint8_t> alpha, int width, int height);
  // The input's alpha taken from `source`, scaled down to kMaxSide.
  void setInputFromSource(const oZImage& source);
  int inputWidth() const { return width_; }
  int inputHeight() const { return height_; }
  // Morphology of the input with a k x k square (k 0 and 1 copy it),
  // written into the alpha of `source`.
  void applyTo(oZImage& source, int k, bool expand);

 private:
  std::vector<uint8_t> input_;
  int width_ = 0;
  int height_ = 0;
};
