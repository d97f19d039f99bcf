/*
 * Exercises KPUndoRedoManager, which keeps undo steps as numbered files in a session's folder
 * beside three property lists for the counters and the step names. A tool asks for
 * pathForCurrentAction(), writes the step and any companion files there, then calls
 * commitAction(), which drops undone steps and, beyond the limit, the oldest one. undo() and
 * redo() return the path of the step that is now on top. Creating a manager empties its folder, so
 * earlier state returns through deserialize().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/oZCommon.h"
#include "document/KPUndoRedoManager.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using plat::Value;

namespace {

class UndoRedoManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data directory and session folder are global and ringFolder() resolves against them on
    // each call, so they must be set before a test creates a ring. TearDown clears them while the
    // temporary folder still exists.
    plat::Paths::setDataDirectory(folder.path());
    oZCommon::setRedirectDir({});
    oZCommon::setSessionFolder("SESSION-R");
  }
  void TearDown() override {
    oZCommon::setSessionFolder("");
    plat::Paths::setDataDirectory({});
  }

  static fs::path ringFolder() { return oZCommon::getLibraryPathForFileForSession("FEUR", false); }

  static std::vector<std::string> ringFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(ringFolder()))
      names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to make whole lists
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string fileText(const std::string& name) {
    std::ifstream in(ringFolder() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // What a tool does: write the step (and a companion) where the ring says, then commit.
  static void writeStep(KPUndoRedoManager& ring, const std::string& name) {
    // The path has to be taken before the commit, which moves the current position on to the next
    // number.
    const fs::path step = ring.pathForCurrentAction();
    // Each stream is a temporary that closes at the end of its statement, so the bytes are in the
    // file before the commit.
    std::ofstream(step) << name;
    std::ofstream(step.string() + "_a") << name;
    ring.commitAction(name);
  }

  testsupport::TempDir folder;
};

TEST_F(UndoRedoManagerTest, SixteenthCommitDropsTheOldestStepAndItsCompanions) {
  KPUndoRedoManager ring("FEUR", 15);
  // Written after the ring is created, since creation would delete it. Its suffix differs from the
  // one writeStep() uses, to show that companions are found by the step's name and not by a fixed
  // suffix.
  std::ofstream(ringFolder() / "action1_B") << "upper-case companion";
  for (int i = 1; i <= 15; ++i) writeStep(ring, "Brush");
  EXPECT_EQ(ring.numberOfUndo(), 15);
  EXPECT_TRUE(fs::exists(ringFolder() / "action1"));

  writeStep(ring, "Brush");
  EXPECT_EQ(ring.numberOfUndo(), 15);
  EXPECT_FALSE(fs::exists(ringFolder() / "action1"));
  EXPECT_FALSE(fs::exists(ringFolder() / "action1_a"));
  EXPECT_FALSE(fs::exists(ringFolder() / "action1_B"));
  EXPECT_TRUE(fs::exists(ringFolder() / "action2"));
  // Levels count from the oldest step kept, and file numbers aren't reused after a drop. With 16
  // commits and 15 kept, level 0 is action2 and level 14 is action16.
  EXPECT_EQ(ring.pathForActionAtLevel(0), ringFolder() / "action2");
  EXPECT_EQ(ring.pathForActionAtLevel(14), ringFolder() / "action16");
  EXPECT_EQ(ring.pathForLastAction(), ringFolder() / "action16");

  // Every later commit drops exactly one step more.
  writeStep(ring, "Brush");
  EXPECT_FALSE(fs::exists(ringFolder() / "action2"));
  EXPECT_TRUE(fs::exists(ringFolder() / "action3"));
  EXPECT_EQ(ring.numberOfUndo(), 15);
}

TEST_F(UndoRedoManagerTest, UndoRedoAndOverwritingTheUndoneSteps) {
  KPUndoRedoManager ring("FEUR", 15);
  // An empty ring answers all three with nothing.
  EXPECT_FALSE(ring.undo());
  EXPECT_FALSE(ring.currentActioName());
  EXPECT_FALSE(ring.redo());

  writeStep(ring, "Brush");
  writeStep(ring, "Refine");
  writeStep(ring, "ObjRemove");
  EXPECT_EQ(ring.undo(), ringFolder() / "action2");
  // The path and the name speak of different steps: undoing step 3 returns action2, the state to
  // go back to, but names ObjRemove, the step just undone. After the redo both refer to step 3.
  EXPECT_EQ(ring.currentActioName(), "ObjRemove");
  EXPECT_EQ(ring.pathForLastAction(), ringFolder() / "action2");
  EXPECT_EQ(ring.numberOfRedo(), 1);
  EXPECT_EQ(ring.redo(), ringFolder() / "action3");
  EXPECT_EQ(ring.currentActioName(), "ObjRemove");

  // Two back: the next step goes where step 2 was, and committing it
  // forgets step 3 and its companion.
  ring.undo();
  EXPECT_EQ(ring.undo(), ringFolder() / "action1");
  EXPECT_EQ(ring.pathForCurrentAction(), ringFolder() / "action2");
  writeStep(ring, "Brush");
  EXPECT_EQ(ring.numberOfRedo(), 0);
  EXPECT_FALSE(ring.redo());
  // A commit clears the name left by the last undo or redo.
  EXPECT_FALSE(ring.currentActioName());
  // Comparing the whole folder shows that action3 and action3_a are both gone, not merely
  // forgotten by the counters.
  EXPECT_EQ(ringFiles(), (std::vector<std::string>{"action1", "action1_a", "action2", "action2_a",
                                                   "redoActionNames", "undoActionNames", "undoRedoInfo"}));

  // Undo down to nothing names step tail, which has no file.
  ring.undo();
  EXPECT_EQ(ring.undo(), ringFolder() / "action0");
  EXPECT_FALSE(ring.undo());

  // Back to step 1 with step 2 still redoable, so clearRedo() must delete action2 and leave
  // action1.
  ring.redo();
  ring.clearRedo();
  EXPECT_EQ(ring.numberOfRedo(), 0);
  EXPECT_FALSE(fs::exists(ringFolder() / "action2"));
  EXPECT_TRUE(fs::exists(ringFolder() / "action1"));
}

TEST_F(UndoRedoManagerTest, StateFilesHaveTheirExactFormAndReadBack) {
  KPUndoRedoManager ring("FEUR", 15);
  writeStep(ring, "Brush");
  writeStep(ring, "Refine");
  // Two commits and one undo leave the head at 1, the tail at 0 and one redo, and move Refine from
  // the undo names to the redo names.
  ring.undo();
  const std::string xmlHead =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n";
  // Compared as text, so key order, tabs and the final newline all count as part of the format.
  EXPECT_EQ(fileText("undoRedoInfo"), xmlHead +
                                          "<dict>\n"
                                          "\t<key>undoHead</key>\n\t<integer>1</integer>\n"
                                          "\t<key>undoTail</key>\n\t<integer>0</integer>\n"
                                          "\t<key>numRedo</key>\n\t<integer>1</integer>\n"
                                          "\t<key>maxUndo</key>\n\t<integer>15</integer>\n"
                                          "</dict>\n</plist>\n");
  EXPECT_EQ(fileText("undoActionNames"), xmlHead + "<array>\n\t<string>Brush</string>\n</array>\n</plist>\n");
  EXPECT_EQ(fileText("redoActionNames"),
            xmlHead + "<array>\n\t<string>Refine</string>\n</array>\n</plist>\n");

  // Needs a folder of its own: a second manager on FEUR would empty it and lose the files to be
  // read.
  KPUndoRedoManager reader("OTHER", 15);
  // Creating the reader already wrote its own three lists, hence the overwrite option below.
  for (const char* name : {"undoRedoInfo", "undoActionNames", "redoActionNames"})
    fs::copy_file(ringFolder() / name, reader.pathForCurrentAction().parent_path() / name,
                  fs::copy_options::overwrite_existing);
  ASSERT_TRUE(reader.deserialize());
  EXPECT_EQ(reader.numberOfUndo(), 1);
  EXPECT_EQ(reader.numberOfRedo(), 1);
  EXPECT_EQ(reader.redoActionNames(), std::vector<std::string>{"Refine"});
  // The name is restored only from two undo names upward.
  EXPECT_FALSE(reader.currentActioName());
}

TEST_F(UndoRedoManagerTest, CreationEmptiesTheFolderAndDamagedStateIsIgnored) {
  // A folder with a file inside shows that the emptying is recursive. A new ring then writes its
  // three lists at once, before any commit.
  fs::create_directories(ringFolder() / "nested");
  std::ofstream(ringFolder() / "action7") << "old";
  std::ofstream(ringFolder() / "nested" / "deep") << "old";
  KPUndoRedoManager ring("FEUR", 15);
  EXPECT_EQ(ringFiles(), (std::vector<std::string>{"redoActionNames", "undoActionNames", "undoRedoInfo"}));

  writeStep(ring, "Brush");
  struct Case {
    const char* label;
    Value info;
  } cases[] = {
      {"head below tail", Value::dictionary({{"undoHead", 1}, {"undoTail", 5}})},
      {"more steps than levels", Value::dictionary({{"undoHead", 900}, {"undoTail", 0}})},
      {"no levels", Value::dictionary({{"maxUndo", 0}})},
      {"huge levels", Value::dictionary({{"maxUndo", 2000000000}})},
      {"negative redo", Value::dictionary({{"numRedo", -3}})},
      {"not a dictionary", Value::array({Value(1)})},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.label);
    ASSERT_TRUE(plat::PropertyList::write(test.info, ringFolder() / "undoRedoInfo"));
    // The names are read independently of the damaged counters. The number 4 is skipped, leaving
    // two names, which is enough for the last, Refine, to become the current name.
    plat::PropertyList::write(Value::array({Value(4), Value("Brush"), Value("Refine")}),
                              ringFolder() / "undoActionNames");
    ring.deserialize();
    // Rejected counters leave those in memory as they were: one step from the single commit, no
    // redo and 15 levels.
    EXPECT_EQ(ring.numberOfUndo(), 1);
    EXPECT_EQ(ring.numberOfRedo(), 0);
    EXPECT_EQ(ring.maxUndoLevels(), 15);
    EXPECT_EQ(ring.undoActionNames(), (std::vector<std::string>{"Brush", "Refine"}));
    EXPECT_EQ(ring.currentActioName(), "Refine");
  }
}

TEST_F(UndoRedoManagerTest, AFileWhereTheFolderBelongsIsReplaced) {
  // An ofstream doesn't create missing folders, so the parent has to exist before the file can
  // take the ring's place.
  fs::create_directories(ringFolder().parent_path());
  std::ofstream(ringFolder()) << "not a folder";
  KPUndoRedoManager ring("FEUR", 15);
  // Had the file stayed, no step could be written beneath it, so creation has to replace it with a
  // folder.
  EXPECT_TRUE(fs::is_directory(ringFolder()));
  writeStep(ring, "Brush");
  EXPECT_EQ(ring.numberOfUndo(), 1);
  EXPECT_TRUE(fs::exists(ringFolder() / "action1"));
}

}  // namespace
