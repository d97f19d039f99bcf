/*
 * Checks that undo and redo of the brush command move whole steps, a step being one clear or the
 * segments up to and including an end-of-stroke one. Histories are written as strings of letters,
 * which make() turns into numbered instructions and add() feeds in one at a time. kindsOf() turns
 * the result back into letters; that loses the numbers, so the order test compares the
 * instructions themselves.
 */
#include "brushes/oZBrushCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One letter per instruction: 's' a segment, 'e' an end-of-stroke segment,
// 'c' a clear. Segments are numbered by their x so that order shows.
std::vector<oZBrushInstruction> make(const std::string& kinds, double firstId = 0) {
  std::vector<oZBrushInstruction> out;
  double id = firstId;
  for (const char kind : kinds) {
    oZBrushInstruction instruction;
    if (kind == 'c') {
      instruction.clearCanvas = true;
    } else {
      instruction.strokePoint1 = {id, 0};
      instruction.isEndStroke = kind == 'e';
    }
    // A clear uses up a number too, so in "csse" the first segment has x 1.
    id += 1;
    out.push_back(instruction);
  }
  return out;
}

void add(oZBrushCommand& command, const std::vector<oZBrushInstruction>& instructions) {
  for (const auto& instruction : instructions) command.addInstruction(instruction);
}

struct Walk {
  const char* name;
  std::string history;
  // 'u' undo, 'r' redo.
  std::string actions;
  std::string afterKinds;
  std::vector<bool> results;
  // True when the step moved last is a clear, in either direction: "ssec" undone and redone still
  // gives true, while "csse" undone moves only the stroke and gives false.
  bool lastClear;
};

std::string kindsOf(const std::vector<oZBrushInstruction>& instructions) {
  std::string out;
  for (const auto& instruction : instructions)
    out += instruction.clearCanvas ? 'c' : (instruction.isEndStroke ? 'e' : 's');
  return out;
}

TEST(oZBrushCommandTest, UndoAndRedoMoveWholeSteps) {
  const std::vector<Walk> walks{
      {"empty undo", "", "u", "", {false}, false},
      {"empty redo", "sse", "r", "sse", {false}, false},
      {"two strokes, one undo", "ssesse", "u", "sse", {true}, false},
      {"two strokes, two undos", "ssesse", "uu", "", {true, true}, false},
      {"two strokes, back and forth", "ssesse", "uurr", "ssesse", {true, true, true, true}, false},
      {"stroke then clear, undo", "ssec", "u", "sse", {true}, true},
      {"stroke then clear, undo redo", "ssec", "ur", "ssec", {true, true}, true},
      {"clear then stroke, undo", "csse", "u", "c", {true}, false},
      {"cancelled stroke joins the next", "ssssse", "u", "", {true}, false},
      {"cancelled after a stroke", "sesse", "u", "se", {true}, false},
      {"undo past the start", "se", "uu", "", {true, false}, false},
  };
  for (const auto& walk : walks) {
    SCOPED_TRACE(walk.name);
    oZBrushCommand command;
    add(command, make(walk.history));
    std::vector<bool> results;
    for (const char action : walk.actions) results.push_back(action == 'u' ? command.undo() : command.redo());
    EXPECT_EQ(results, walk.results);
    EXPECT_EQ(kindsOf(command.getInstructions()), walk.afterKinds);
    EXPECT_EQ(command.lastExecutionClearCanvas(), walk.lastClear);
  }
}

TEST(oZBrushCommandTest, RedoRestoresTheRecordedOrder) {
  oZBrushCommand command;
  const auto history = make("ssesse");
  add(command, history);
  ASSERT_TRUE(command.undo());
  ASSERT_TRUE(command.undo());
  // The redo list holds each step reversed.
  ASSERT_EQ(command.getRedoList().size(), 6u);
  // Undo takes instructions from the end, so after two undos the list runs 5, 4, 3, 2, 1, 0 and
  // its back is the one redo needs first.
  EXPECT_EQ(command.getRedoList().back(), history[0]);
  ASSERT_TRUE(command.redo());
  EXPECT_EQ(command.getInstructions(), std::vector(history.begin(), history.begin() + 3));
  ASSERT_TRUE(command.redo());
  EXPECT_EQ(command.getInstructions(), history);
  EXPECT_FALSE(command.redo());
}

TEST(oZBrushCommandTest, ARepeatedEndIsDroppedAndKeepsTheRedoList) {
  oZBrushCommand command;
  add(command, make("sesse"));
  ASSERT_TRUE(command.undo());
  // The number 9 makes this end differ from the one already recorded, so it is dropped for being a
  // second end in a row and not for being equal.
  add(command, make("e", 9));
  EXPECT_EQ(kindsOf(command.getInstructions()), "se");
  EXPECT_TRUE(command.redo());
  EXPECT_EQ(kindsOf(command.getInstructions()), "sesse");
}

TEST(oZBrushCommandTest, AnAcceptedInstructionEndsRedo) {
  for (const std::string next : {"s", "c", "e"}) {
    SCOPED_TRACE(next);
    oZBrushCommand command;
    add(command, make("sesse"));
    ASSERT_TRUE(command.undo());
    // After "se" an end would be a repeat; a segment first makes it count.
    add(command, make(next == "e" ? "se" : next, 9));
    EXPECT_FALSE(command.redo());
  }
}

}  // namespace
