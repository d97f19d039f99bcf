/*
 * Keeps two stacks of brush instructions and moves a step at a time between them. Undo pops from
 * the back, so the redo list holds a step reversed, and redo, popping from its back, restores the
 * painted order.
 */
#include "brushes/oZBrushCommand.h"

#include "platform/foundation/Log.h"

namespace {
bool closesStep(const oZBrushInstruction& instruction) {
  return instruction.isEndStroke || instruction.clearCanvas;
}
}  // namespace

oZBrushCommand::~oZBrushCommand() {
  instructions.clear();
}

void oZBrushCommand::addInstruction(const oZBrushInstruction& instruction) {
  if (!instructions.empty() && instruction.isEndStroke && instructions.back().isEndStroke) return;
  instructions.push_back(instruction);
  redoList.clear();
}

bool oZBrushCommand::undo() {
  lastExecutionClearCanvas_ = false;
  if (instructions.empty()) return false;
  const bool firstMovedIsClear = instructions.back().clearCanvas;
  bool first = true;
  // For a, end, b, c, end this moves end, c and b, then stops at the first end, which closes the
  // step before.
  while (!instructions.empty() && (first || !closesStep(instructions.back()))) {
    first = false;
    lastExecutionClearCanvas_ = instructions.back().clearCanvas;
    redoList.push_back(instructions.back());
    instructions.pop_back();
  }
  // Segments of a cancelled stroke may lie before a clear; they are moved after it and would
  // otherwise hide that the step was a clear.
  if (!lastExecutionClearCanvas_ && firstMovedIsClear) lastExecutionClearCanvas_ = true;
  plat::logDebug("{}", lastExecutionClearCanvas_ ? "Undo clear canvas" : "Undo paint");
  return true;
}

bool oZBrushCommand::redo() {
  lastExecutionClearCanvas_ = false;
  if (redoList.empty()) return false;
  while (!redoList.empty()) {
    const oZBrushInstruction moved = redoList.back();
    instructions.push_back(moved);
    redoList.pop_back();
    lastExecutionClearCanvas_ = moved.clearCanvas;
    if (closesStep(moved)) break;
  }
  plat::logDebug("{}", lastExecutionClearCanvas_ ? "Redo clear canvas" : "Redo paint");
  return true;
}

bool oZBrushCommand::takeBackLastStep() {
  if (!undo()) return false;
  redoList.clear();
  return true;
}
