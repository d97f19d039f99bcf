#pragma once

// Hole fills of a CPU image, in place, by three rules:
// - the masked-hole fill: OpenCV's Telea inpainting (radius 3) of the pixels
//   of alpha 0; every alpha becomes 255;
// - the row-wise fill: the pixels of alpha below 128 take a linear blend of
//   the known pixels bounding their run along the row (or the one bound the
//   run has); alpha untouched;
// - the unmasked-hole fill: every pixel of non-zero alpha takes the colour of
//   the nearest pixel of alpha 0; every alpha becomes 255.
// The inpainting driver pre-fills its crop with the first two; the blur and
// light-wrap tools fill a subject's area from its surroundings with the third.

class oZImage;

class oZPrimitiveInPainter {
 public:
  void inpaintMaskedHole(oZImage& image) const;
  // False when some row has no known pixel; such rows are left as they are and
  // the others are still filled.
  bool inpaintHorizontalMaskedHole(oZImage& image) const;
  // An image without any pixel of alpha 0 takes the colour of pixel (0, 0).
  void inpaintUnmaskedHole(oZImage& image) const;
};
