/*
 * Checks how a snapshot captures the placements of a layer stack, puts them back and stores them
 * as bytes. `snapshotOf` feeds placements through a `FakeStack`, and the tests then apply the
 * snapshot to another stack or pass it through string streams. Most checks follow `offset.x`
 * alone, which serves as the identity of a record. A refused read must leave the earlier records
 * in place.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/CpuImageFiles.h"
#include "document/KPLayerPlacements.h"
#include "document/oZBlendInfoSnapShot.h"

namespace {

// A layer stack held in a vector, with index 0 at the bottom. Access goes through `at`, so an
// index outside the stack throws and fails the test instead of touching other memory.
class FakeStack : public KPLayerPlacements {
 public:
  explicit FakeStack(std::vector<oZBlendInfo> placements) : infos(std::move(placements)) {}
  int numberOfLayers() const override { return static_cast<int>(infos.size()); }
  oZBlendInfo blendInfoOfLayerAtIndex(int index) const override {
    return infos.at(static_cast<std::size_t>(index));
  }
  void setBlendInfoOfLayerAtIndex(const oZBlendInfo& info, int index) override {
    infos.at(static_cast<std::size_t>(index)) = info;
  }
  std::vector<oZBlendInfo> infos;
};

// 1/3 and 0.1 have no exact float32 form, so a stored record shows whether its values were
// narrowed.
oZBlendInfo placedAt(double offsetX, float alpha = 1) {
  oZBlendInfo info = oZBlendInfoMakeDefault();
  info.scale = {0.5, 1.0 / 3};
  info.offset = {offsetX, 0.1};
  info.alpha = alpha;
  return info;
}

std::vector<double> offsetsOf(const FakeStack& stack) {
  std::vector<double> offsets;
  for (const oZBlendInfo& info : stack.infos) offsets.push_back(info.offset.x);
  return offsets;
}

oZBlendInfoSnapShot snapshotOf(std::vector<oZBlendInfo> infos) {
  oZBlendInfoSnapShot snapshot;
  // The temporary stack is gone after this statement, so the snapshot has to hold the placements
  // itself.
  snapshot.takeSnapshot(FakeStack(std::move(infos)));
  return snapshot;
}

}  // namespace

TEST(BlendInfoSnapShotTest, TakesEveryPlacementBottomFirst) {
  const oZBlendInfoSnapShot snapshot = snapshotOf({placedAt(0.1), placedAt(0.2), placedAt(0.3)});
  ASSERT_EQ(snapshot.getNumLayers(), 3);
  const double expected[] = {0.1, 0.2, 0.3};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(snapshot.getInfoArray()[i].offset.x, expected[i]);

  // The copy starts with a record of its own, which shows that copying replaces the contents and
  // does not append to them.
  oZBlendInfoSnapShot copy = snapshotOf({placedAt(0.9)});
  copy.copyFrom(snapshot);
  EXPECT_EQ(copy.getNumLayers(), 3);
  EXPECT_EQ(copy.getInfoArray()[2].offset.x, 0.3);
}

TEST(BlendInfoSnapShotTest, ApplyPutsPlacementsBackOnTheLayersThatExist) {
  const oZBlendInfoSnapShot snapshot =
      snapshotOf({placedAt(0.1), placedAt(0.2), placedAt(0.3), placedAt(0.4)});
  struct Case {
    const char* name;
    int exceptIndex;
    std::size_t layers;
    std::vector<double> expected;
  };
  // An `exceptIndex` of -1 selects the plain apply. Only as many records are applied as there are
  // layers, and surplus layers keep their placement. An excepted index beyond the stack excludes
  // nothing.
  const Case cases[] = {
      {"four records on three layers", -1, 3, {0.1, 0.2, 0.3}},
      {"except layer 1", 1, 3, {0.1, 0.9, 0.3}},
      {"except an index beyond the stack", 7, 2, {0.1, 0.2}},
      {"more layers than records", -1, 5, {0.1, 0.2, 0.3, 0.4, 0.9}},
      {"empty stack", -1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each layer starts at 0.9, a value no record has, so a 0.9 in the result means the layer was
    // left alone.
    FakeStack stack(std::vector<oZBlendInfo>(c.layers, placedAt(0.9)));
    if (c.exceptIndex < 0) {
      snapshot.applySnapshot(stack);
    } else {
      snapshot.applySnapshotExceptUpdateBase(stack, c.exceptIndex, true);
    }
    EXPECT_EQ(offsetsOf(stack), c.expected);
  }
}

TEST(BlendInfoSnapShotTest, StoredAsCountAndRecordsAndReadBackAtFloat32) {
  const oZBlendInfoSnapShot snapshot = snapshotOf({placedAt(0.25, 0.5f), placedAt(0.1)});
  std::ostringstream out;
  ASSERT_TRUE(snapshot.serialize(out));
  const std::string bytes = out.str();
  // Four bytes of count and two records of 28 bytes: 4 + 2 * 28 = 60.
  ASSERT_EQ(bytes.size(), 60u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x02\x00\x00\x00", 4));
  // The first record: scale.width 0.5, ..., offset.x 0.25, ..., alpha 0.5.
  EXPECT_EQ(bytes.substr(4, 4), std::string("\x00\x00\x00\x3F", 4));
  EXPECT_EQ(bytes.substr(12, 4), std::string("\x00\x00\x80\x3E", 4));
  // Alpha is the sixth float32 of the record: 4 + 5 * 4 = 24.
  EXPECT_EQ(bytes.substr(24, 4), std::string("\x00\x00\x00\x3F", 4));

  oZBlendInfoSnapShot read;
  std::istringstream in(bytes);
  ASSERT_TRUE(read.deserialize(in));
  ASSERT_EQ(read.getNumLayers(), 2);
  const oZBlendInfo& second = read.getInfoArray()[1];
  EXPECT_EQ(second.scale.height, static_cast<double>(static_cast<float>(1.0 / 3)));
  EXPECT_EQ(second.offset.x, static_cast<double>(static_cast<float>(0.1)));
  EXPECT_EQ(second.alpha, 1.0f);
}

TEST(BlendInfoSnapShotTest, CountOfZeroOrLessGivesNoRecords) {
  for (int32_t count : {0, -1, INT32_MIN}) {
    SCOPED_TRACE(count);
    std::ostringstream out;
    core::imagefiles::writeInt32(out, count);
    // The snapshot holds one record beforehand, so a result of 0 shows that a successful read
    // cleared it.
    oZBlendInfoSnapShot snapshot = snapshotOf({placedAt(0.1)});
    std::istringstream in(out.str());
    EXPECT_TRUE(snapshot.deserialize(in));
    EXPECT_EQ(snapshot.getNumLayers(), 0);
  }
}

TEST(BlendInfoSnapShotTest, TruncatedOrOverstatedFileIsRefusedAndChangesNothing) {
  std::ostringstream full;
  ASSERT_TRUE(snapshotOf({placedAt(0.25), placedAt(0.5)}).serialize(full));
  std::ostringstream overstated;
  core::imagefiles::writeInt32(overstated, INT32_MAX);
  oZBlendInfoWrite(placedAt(0.7), overstated);
  // In turn: no count at all, a count cut to three bytes, a last record one byte short of the full
  // 60, and a count of INT32_MAX followed by a single record.
  const std::string cases[] = {"", full.str().substr(0, 3), full.str().substr(0, 59), overstated.str()};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    oZBlendInfoSnapShot snapshot = snapshotOf({placedAt(0.1)});
    std::istringstream in(bytes);
    EXPECT_FALSE(snapshot.deserialize(in));
    ASSERT_EQ(snapshot.getNumLayers(), 1);
    EXPECT_EQ(snapshot.getInfoArray()[0].offset.x, 0.1);
  }
}
