#pragma once

// The selection brush's history: every recorded instruction, oldest first,
// and the instructions taken back by undo. A step is a clear alone, or a run
// of segments closed by an end-of-stroke segment (the segments of a cancelled
// stroke have no closing one and belong to the next step). Undo and redo move
// one step between the two lists; the renderer then replays the history.
//
// What it promises
// - The history never holds two end-of-stroke instructions in a row.
// - Any accepted instruction empties the redo list.
// - After undo or redo, lastExecutionClearCanvas() tells whether the step
//   moved was a clear.
// Main thread only.

#include <vector>

#include "brushes/oZBrushInstruction.h"

class oZBrushCommand {
 public:
  oZBrushCommand() = default;
  ~oZBrushCommand();
  oZBrushCommand(const oZBrushCommand&) = delete;
  oZBrushCommand& operator=(const oZBrushCommand&) = delete;

  void addInstruction(const oZBrushInstruction& instruction);
  // False (nothing moved) on an empty history.
  bool undo();
  // False (nothing moved) on an empty redo list.
  bool redo();
  // Undoes the last step for good: it does not go to the redo list.
  bool takeBackLastStep();
  const std::vector<oZBrushInstruction>& getInstructions() const { return instructions; }
  // The taken-back instructions, the earliest of the latest undone step last.
  const std::vector<oZBrushInstruction>& getRedoList() const { return redoList; }

  bool lastExecutionClearCanvas() const { return lastExecutionClearCanvas_; }
  void setLastExecutionClearCanvas(bool value) { lastExecutionClearCanvas_ = value; }

 private:
  std::vector<oZBrushInstruction> redoList;
  std::vector<oZBrushInstruction> instructions;
  bool lastExecutionClearCanvas_ = false;
};
