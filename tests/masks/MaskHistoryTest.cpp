// The mask history's files and counters: the step file and property-list
// forms byte for byte, the commit/undo/redo arithmetic, damaged files, a step
// that cannot be written and the start mask's serial writer.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "gpu/KPMetalImage.h"
#include "masks/MaskSessionFixture.h"
#include "masks/oZMaskAction.h"
#include "masks/oZMaskHistory.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyList.h"
#include "support/Reports.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Reads in binary mode so that the checks see the bytes exactly as stored. A file that cannot be
// opened gives an empty vector, which then fails the caller's comparison of size or content.
Bytes readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Opening the stream truncates the file, so when one name is written again and again, as for the
// damaged files below, a longer earlier version leaves no bytes behind.
void writeBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Overwrites four existing bytes, lowest first, whatever the host's byte order: 300 is 0x012C and
// becomes 2C 01 00 00. The cast to unsigned keeps the shift well defined for negative values. The
// vector does not grow, so offset + 4 must lie within it.
void putInt32(Bytes& bytes, size_t offset, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
}

// Copies the host's own representation, unlike putInt32, and needs eight existing bytes from the
// offset on.
void putFloat64(Bytes& bytes, size_t offset, double value) {
  std::memcpy(bytes.data() + offset, &value, 8);  // the test machines are little-endian
}

// Builds a merge step whose snapshot can be told apart pixel by pixel: pixel i holds i * 7 modulo
// 256. The values go into channel 3 of an RGBA image because the action takes its mask from there,
// as the byte checks on the written files show.
std::shared_ptr<oZMaskAction> mergeStep(int width, int height, plat::Rect rect = {0.25, 0.5, 0.5, 0.25},
                                        bool negative = false) {
  auto snapshot = std::make_shared<oZImage8Bit>(plat::Size{double(width), double(height)});
  for (int i = 0; i < width * height; ++i) snapshot->pixelBuffer()[i] = uint8_t(i * 7);
  oZImage rgba(width, height);
  snapshot->copyToChannel(rgba, 3);
  return oZMaskAction::initWithImageAndBoundingRectIsNegativeType(&rgba, rect, negative, oZMaskActionMerge);
}

// The cheapest step to commit, with no image and an empty rectangle, used where a test is about
// the counters and not the content.
std::shared_ptr<oZMaskAction> clearStep() {
  return oZMaskAction::initWithImageAndBoundingRectIsNegativeType(nullptr, {}, false, oZMaskActionClear);
}

class MaskHistoryTest : public MaskSessionFixture {
 protected:
  // Takes the name from the history itself, so the tests on present and deleted files follow its
  // numbering.
  bool stepFileExists(int number) const { return fs::exists(session_ / oZMaskHistory::stepFileName(number)); }
};

TEST_F(MaskHistoryTest, StepFilesHaveTheirFixedBytes) {
  ASSERT_TRUE(clearStep()->serialize("mask1.mask"));
  const Bytes clear = readBytes(session_ / "mask1.mask");
  // A step without a snapshot ends after the 41 header bytes: version at 0, four doubles from 4,
  // the negative flag at 36 and the type at 37. Everything but version 1 and type 3 is zero here,
  // the rectangle included.
  Bytes expected(41, 0);
  putInt32(expected, 0, 1);
  putInt32(expected, 37, 3);
  EXPECT_EQ(clear, expected);

  const auto invert =
      oZMaskAction::initWithImageAndBoundingRectIsNegativeType(nullptr, {}, false, oZMaskActionInvert);
  ASSERT_TRUE(invert->serialize("mask2.mask"));
  EXPECT_EQ(fs::file_size(session_ / "mask2.mask"), 41u);

  // The rectangle's sides and the image's sides differ, so swapped fields would show up in the
  // bytes.
  ASSERT_TRUE(mergeStep(512, 300, {0.25, 0.5, 0.5, 0.25}, true)->serialize("mask3.mask"));
  const Bytes merge = readBytes(session_ / "mask3.mask");
  // 53 header bytes, 512 * 300 = 153,600 pixels of one byte and 300 row offsets of four bytes: 53
  // + 153,600 + 1,200 = 154,853.
  ASSERT_EQ(merge.size(), 154'853u);
  Bytes header(53, 0);
  putInt32(header, 0, 1);
  putFloat64(header, 4, 0.25);
  putFloat64(header, 12, 0.5);
  putFloat64(header, 20, 0.5);
  putFloat64(header, 28, 0.25);
  header[36] = 1;
  putInt32(header, 37, 0);
  // From 41 on the snapshot has its own header: its version, then the height before the width. The
  // pixels follow at 53.
  putInt32(header, 41, 1);
  putInt32(header, 45, 300);
  putInt32(header, 49, 512);
  EXPECT_EQ(Bytes(merge.begin(), merge.begin() + 53), header);
  // The second pixel, 1 * 7, shows that the pixels start right after the header, without padding.
  EXPECT_EQ(merge[53 + 1], 7);
  // The file ends with a table holding the offset of each row's first pixel. The last of the 300
  // entries is 299 * 512 = 153,088, counted from the start of the pixels and not of the file.
  Bytes lastRowStart(4);
  putInt32(lastRowStart, 0, 299 * 512);
  EXPECT_EQ(Bytes(merge.end() - 4, merge.end()), lastRowStart);

  const auto back = oZMaskAction::deserialize("mask3.mask");
  ASSERT_TRUE(back && back->mask());
  EXPECT_EQ(back->boundingRect(), (plat::Rect{0.25, 0.5, 0.5, 0.25}));
  EXPECT_TRUE(back->isNegative());
  EXPECT_EQ(back->mask()->width(), 512);
  // Pixel (3, 2) is number 2 * 512 + 3 = 1027, and 7189 modulo 256 is 21. Both coordinates are
  // nonzero and different, so a wrong row width or swapped axes would give another value.
  EXPECT_EQ(back->mask()->getPixelY(3, 2), uint8_t((2 * 512 + 3) * 7));
}

TEST_F(MaskHistoryTest, DamagedStepFilesReadAsMissing) {
  ASSERT_TRUE(mergeStep(4, 3)->serialize("good.mask"));
  const Bytes good = readBytes(session_ / "good.mask");
  // 77 bytes: the 41 of the step, 12 of snapshot header, 4 * 3 pixels and three row offsets. The
  // offsets in the damage cases count on this layout.
  ASSERT_EQ(good.size(), 41u + 12 + 12 + 12);
  // The undamaged file has to load, otherwise the null results below would prove nothing about the
  // damage.
  ASSERT_TRUE(oZMaskAction::deserialize("good.mask"));

  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  };
  // Each case breaks one thing and leaves the rest valid, so a reader that skips that one check
  // fails under the case's name. The row table starts at 41 + 12 + 12 = 65. Its second entry is 4
  // for a width of 4, and the case puts 5 there.
  const std::vector<Case> cases{
      {"truncated header", [](Bytes& b) { b.resize(30); }},
      {"truncated snapshot", [](Bytes& b) { b.resize(b.size() - 5); }},
      {"bytes after the row table", [](Bytes& b) { b.push_back(0); }},
      {"version 0", [](Bytes& b) { putInt32(b, 0, 0); }},
      {"version 2", [](Bytes& b) { putInt32(b, 0, 2); }},
      {"unknown type", [](Bytes& b) { putInt32(b, 37, 9); }},
      {"negative type", [](Bytes& b) { putInt32(b, 37, -1); }},
      {"flag neither 0 nor 1", [](Bytes& b) { b[36] = 7; }},
      {"rectangle wider than the layer", [](Bytes& b) { putFloat64(b, 20, 1.5); }},
      {"rectangle of width 0", [](Bytes& b) { putFloat64(b, 20, 0); }},
      {"rectangle beside the layer", [](Bytes& b) { putFloat64(b, 4, 1.2); }},
      {"rectangle not a number", [](Bytes& b) { putFloat64(b, 12, std::nan("")); }},
      {"snapshot version 0", [](Bytes& b) { putInt32(b, 41, 0); }},
      {"snapshot height beyond the bytes", [](Bytes& b) { putInt32(b, 45, 1 << 20); }},
      {"snapshot of width 0", [](Bytes& b) { putInt32(b, 49, 0); }},
      {"row table of another width", [](Bytes& b) { putInt32(b, 41 + 12 + 12 + 4, 5); }},
      {"clear step with a snapshot", [](Bytes& b) { putInt32(b, 37, 3); }},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, since damage carried over from an earlier one would hide a check
    // that no longer works.
    Bytes bytes = good;
    c.damage(bytes);
    writeBytes(session_ / "bad.mask", bytes);
    EXPECT_EQ(oZMaskAction::deserialize("bad.mask"), nullptr) << c.what;
  }
  EXPECT_EQ(oZMaskAction::deserialize("absent.mask"), nullptr);
}

// Counters as head / tail / redo and the files present after each stage.
TEST_F(MaskHistoryTest, CommitsSlideTheWindowAndUndoneStepsAreReplaced) {
  oZMaskHistory history;
  // Counts how often the history asks for its oldest step to be folded away, which happens when a
  // commit pushes that step out of the window.
  int folds = 0;
  const auto commit = [&] { return history.commitAction(*clearStep(), [&] { ++folds; }); };
  const auto counters = [&] {
    return std::array{history.undoHead(), history.undoTail(), history.numberOfRedo()};
  };
  // The window holds 25 steps, head minus tail. Filling it exactly must not fold anything yet.
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(commit());
  EXPECT_EQ(counters(), (std::array{25, 0, 0}));
  EXPECT_EQ(folds, 0);

  // The 26th step moves the tail to 1 and folds once, keeping the window at 26 - 1 = 25.
  ASSERT_TRUE(commit());
  EXPECT_EQ(counters(), (std::array{26, 1, 0}));
  EXPECT_EQ(folds, 1);
  EXPECT_TRUE(stepFileExists(1)) << "the step that just left the window stays until the next overflow";

  ASSERT_TRUE(commit());
  EXPECT_EQ(counters(), (std::array{27, 2, 0}));
  EXPECT_FALSE(stepFileExists(1));
  EXPECT_TRUE(stepFileExists(2));

  // Undoing moves the head back and counts the steps as redoable; the tail stays. The files of
  // steps 26 and 27 are still needed for redo.
  history.undone();
  history.undone();
  EXPECT_EQ(counters(), (std::array{25, 2, 2}));
  ASSERT_NE(history.redoActionAtIndex(0), nullptr);
  // Committing after two undos writes over step 26, drops step 27 with its file and clears the
  // redo count. The window is then 26 - 2 = 24, so nothing leaves it.
  ASSERT_TRUE(history.commitAction(*mergeStep(2, 2)));
  EXPECT_EQ(counters(), (std::array{26, 2, 0}));
  EXPECT_EQ(oZMaskAction::deserialize("mask26.mask")->maskType(), oZMaskActionMerge);
  EXPECT_FALSE(stepFileExists(27));

  // The list on disk must already match the counters in memory, because the commit itself saves
  // them.
  const auto plist = plat::PropertyList::read(session_ / "maskHistory");
  ASSERT_TRUE(plist);
  EXPECT_EQ(*plist, plat::Value::dictionary({{"undoHead", 26},
                                             {"undoTail", 2},
                                             {"redoCount", 0},
                                             {"lastEditingMaskLayerID", oZMaskHistory::kNoLayer}}));

  history.resetHistory();
  EXPECT_EQ(counters(), (std::array{0, 0, 0}));
  EXPECT_TRUE(fs::is_empty(session_));
}

TEST_F(MaskHistoryTest, StepThatCannotBeWrittenLeavesTheHistoryAsItWas) {
  oZMaskHistory history;
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(history.commitAction(*clearStep()));
  // A directory that is not empty occupies the name of the next step, so the step's file cannot be
  // written there. The window is full at this point, so a successful commit would also have folded
  // a step, which makes the order of writing and folding visible.
  fs::create_directories(session_ / "mask26.mask" / "blocker");
  bool folded = false;
  EXPECT_FALSE(history.commitAction(*mergeStep(2, 2), [&] { folded = true; }));
  EXPECT_FALSE(folded) << "nothing may be folded for a step that is not on disk";
  EXPECT_EQ(history.undoHead(), 25);
  EXPECT_EQ(history.undoTail(), 0);
  EXPECT_TRUE(stepFileExists(1));
  // The saved list has to stay at 25 as well: a head of 26 on disk would point to a step that has
  // no file.
  EXPECT_EQ(plat::PropertyList::read(session_ / "maskHistory")->find("undoHead")->asInt(), 25);
}

// The writer runs its jobs on threads of its own: a job that throws is
// reported, not left unread in its future.
TEST_F(MaskHistoryTest, AWriteThatThrowsIsReported) {
  oZMaskHistory history;
  testsupport::ExpectedReports reports;
  // The call succeeds because it only queues the job; the exception is thrown later, when the
  // writer runs it.
  ASSERT_TRUE(history.commitActionLater(
      []() -> std::shared_ptr<oZMaskAction> { throw std::runtime_error("no memory for the step"); }, {}, {}));
  // The report comes from the writer, so it can be counted reliably only after the queue has
  // drained.
  history.waitForWrites();
  EXPECT_EQ(reports.takeInvariant("oZMaskHistory::enqueueWrite"), 1);
}

TEST_F(MaskHistoryTest, StepNumbersEndAtTheLargestWhoseWindowIsAnInt) {
  constexpr int kLast = oZMaskHistory::kLargestStepNumber;
  // Starts just below the limit by writing the list directly, as committing that many steps is out
  // of the question. Head and tail are two apart, so the window is far from full.
  ASSERT_TRUE(plat::PropertyList::write(
      plat::Value::dictionary({{"undoHead", kLast - 1}, {"undoTail", kLast - 3}, {"redoCount", 0}}),
      session_ / "maskHistory"));
  oZMaskHistory history;
  history.deserialize();
  ASSERT_EQ(history.undoHead(), kLast - 1);
  ASSERT_TRUE(history.commitAction(*clearStep()));
  EXPECT_EQ(history.undoHead(), kLast);
  EXPECT_TRUE(stepFileExists(kLast));
  // The refusal comes from the step number alone, and must leave head, tail and the last step's
  // file untouched: kLast - (kLast - 3) = 3 steps can still be undone.
  EXPECT_FALSE(history.commitAction(*clearStep()));
  EXPECT_EQ(history.undoHead(), kLast);
  EXPECT_EQ(history.numberOfUndo(), 3);
  history.undone();
  EXPECT_NE(history.redoActionAtIndex(0), nullptr);
}

TEST_F(MaskHistoryTest, PropertyListKeepsFieldsOfMissingKeysAndRefusesImpossibleCounters) {
  struct Case {
    const char* what;
    plat::Value plist;
    std::array<int, 4> expected;
  };
  // Expected values are head, tail, redo count and layer. The 64-bit cases are chosen to look
  // valid when cut to 32 bits: the counters would become 9 and 4, and the layer 0. The window case
  // is 40 - 5 = 35 steps.
  const std::vector<Case> cases{
      {"all keys",
       plat::Value::dictionary(
           {{"undoHead", 9}, {"undoTail", 4}, {"redoCount", 2}, {"lastEditingMaskLayerID", 7}}),
       {9, 4, 2, 7}},
      {"no tail", plat::Value::dictionary({{"undoHead", 9}, {"redoCount", 1}}), {9, 0, 1, -1}},
      {"tail above head", plat::Value::dictionary({{"undoHead", 2}, {"undoTail", 5}}), {0, 0, 0, -1}},
      {"window above 25", plat::Value::dictionary({{"undoHead", 40}, {"undoTail", 5}}), {0, 0, 0, -1}},
      {"negative redo", plat::Value::dictionary({{"redoCount", -3}}), {0, 0, 0, -1}},
      {"not a dictionary", plat::Value::array({1, 2}), {0, 0, 0, -1}},
      {"head that cannot grow",
       plat::Value::dictionary({{"undoHead", INT32_MAX}, {"undoTail", INT32_MAX - 3}}),
       {0, 0, 0, -1}},
      {"last head that can grow",
       plat::Value::dictionary({{"undoHead", oZMaskHistory::kLargestStepNumber - 1},
                                {"undoTail", oZMaskHistory::kLargestStepNumber - 4}}),
       {oZMaskHistory::kLargestStepNumber - 1, oZMaskHistory::kLargestStepNumber - 4, 0, -1}},
      {"counters beyond 32 bits",
       plat::Value::dictionary({{"undoHead", (int64_t{1} << 32) + 9}, {"undoTail", (int64_t{1} << 32) + 4}}),
       {0, 0, 0, -1}},
      {"layer beyond 32 bits",
       plat::Value::dictionary({{"lastEditingMaskLayerID", int64_t{1} << 40}}),
       {0, 0, 0, -1}},
  };
  for (const auto& c : cases) {
    std::array<int, 4> got{};
    // A failed ASSERT returns from the enclosing function. Inside this lambda it ends one case,
    // and the remaining cases still run.
    [&] {
      oZMaskHistory history;
      // The commits leave 3 / 0 / 0 in memory, so an expected head of 0 proves that a refused list
      // resets the counters and does not merely leave them alone.
      for (int i = 0; i < 3; ++i) history.commitAction(*clearStep());
      ASSERT_TRUE(plat::PropertyList::write(c.plist, session_ / "maskHistory"));
      history.deserialize();
      got = {history.undoHead(), history.undoTail(), history.numberOfRedo(), history.editingMaskLayerID()};
    }();
    // "no tail" keeps the tail of 0 the three commits left.
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST_F(MaskHistoryTest, StartMaskSavesKeepTheNewestAndRefuseAnotherSize) {
  oZMaskHistory history;
  for (uint8_t alpha : {10, 20, 30, 40, 50}) {
    auto mask = KPMetalImage::createWithSize({6, 4});
    mask->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(1, 1, 1, alpha / 255.0f, 15, true);
    history.setStartMask(mask);
    history.setStartMaskModified(true);
    // The modified flag is cleared as soon as the save is requested, not when the file is
    // finished, so five saves can be queued in quick succession.
    history.serializeStartMask();
    EXPECT_FALSE(history.startMaskModified());
  }
  history.waitForWrites();
  const auto path = session_ / "startMask.pic";
  // 96 bytes of pixels, four to a pixel, and 12 + 16 + 1 = 29 others make 125.
  ASSERT_EQ(fs::file_size(path), 12u + 6 * 4 * 4 + 4 * 4 + 1);
  oZImage stored;
  ASSERT_TRUE(stored.deserializeFromPath(path));
  // The last pixel's alpha is that of the fifth mask: an older save must not land on top of the
  // newest.
  EXPECT_EQ(stored.getPixelY(5, 3)[3], 50);

  oZMaskHistory reopened;
  // A mask of another size is refused without becoming the start mask and without harm to the
  // file, which the next call loads with the right size.
  EXPECT_FALSE(reopened.deserializeStartMask(plat::Size{6, 5}));
  EXPECT_EQ(reopened.startMask(), nullptr);
  ASSERT_TRUE(reopened.deserializeStartMask(plat::Size{6, 4}));
  EXPECT_EQ(reopened.startMask()->size(), (plat::Size{6, 4}));

  history.setStartMaskModified(true);
  history.serializeStartMask();
  // There is no wait between the save and the reset, so the reset itself has to deal with the
  // pending write before it returns.
  history.resetHistory();
  EXPECT_FALSE(fs::exists(path)) << "a queued save must not outlive the reset";
}

TEST_F(MaskHistoryTest, UnloadingWaitsForTheStartMaskBeingWritten) {
  const auto appData = oZAppData::getAppData();
  const auto history = appData->maskHistory();
  // 2048 * 2048 pixels make the write long enough to be likely still running when the project is
  // unloaded.
  auto mask = KPMetalImage::createWithSize({2048, 2048});
  mask->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(1, 1, 1, 0.5f, 15, true);
  history->setStartMask(mask);
  history->setStartMaskModified(true);
  history->serializeStartMask();
  appData->projectMayUnload();
  appData->unloadCurrentProject();
  // Waiting before the check gives a late write the chance to recreate the file, so the test would
  // catch it.
  history->waitForWrites();
  EXPECT_FALSE(fs::exists(session_ / "startMask.pic")) << "a save still running came back after the delete";
}

TEST_F(MaskHistoryTest, NoSessionMeansNoStartMaskPath) {
  oZCommon::setSessionFolder("");
  oZMaskHistory history;
  EXPECT_FALSE(history.getStartMakFilePath());
}

}  // namespace
