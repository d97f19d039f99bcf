#pragma once

// A tool pass drawn with one of two programs: its own, which reads the eraser
// selection, while a selection is drawn; otherwise the same program built
// without the selection's read (its name plus kWithoutEraserSuffix), which is
// given no selection. Where the selection is clear the two draw the same
// pixels, so a run without a selection skips a texture read per pixel.
//
// Both are drawn over the projector's vertex stages that hand the fragment
// stage the layer's opacity (passBase.x) and the block's first eight words
// (passBlock) as flat values, so no pixel reads those from a buffer; a block
// longer than that is read from its buffer past them.

#include <string>

#include "colortools/KPColorToolFilter.h"

class KPEraserProgramFilter : public KPColorToolFilter {
 public:
  static constexpr const char* kWithoutEraserSuffix = "_without_eraser";

  // The program that reads the selection.
  virtual std::string erasableShader() const = 0;
  std::string getFragmentShader() const final;
  std::string getVertexShader() const override;

 protected:
  using KPColorToolFilter::KPColorToolFilter;
  // The suffix of the vertex stage that declares the pass's block at its
  // exact size; empty for the stage that reads any number of words.
  virtual std::string blockStageSuffix() const { return {}; }
  bool readsSelection() const final;
};
