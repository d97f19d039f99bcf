// The built-in preset tables: what each brush's table is made of, checked
// against the rules that relate them rather than against a copy of them.

#include <gtest/gtest.h>

#include "brushes/KPBrushTipLib.h"
#include "brushsettings/KPBrushPresetTables.h"
#include "features/oZFeatureSettingsStore.h"
#include "support/EditorStateTest.h"

namespace {

using Tables = KPBrushPresetTables;

// The expected row count is written by hand beside the rows, so a row lost from or added to a
// table fails against a number that did not come from that table.
struct NamedTable {
  const char* name;
  std::vector<KPBrushPreset> rows;
  size_t count;
};

// Gathers the tables so that a rule can be checked in one loop. The retouch preset is a single
// value, not a table, and is wrapped in a one-row vector to pass through the same loops.
std::vector<NamedTable> allTables() {
  return {{"Paint", Tables::paintPresets(), 22},
          {"Clone", Tables::clonePresets(), 21},
          {"Effect", Tables::effectPresets(), 12},
          {"Smudge", Tables::smudgePresets(), 8},
          {"Retouch", std::vector<KPBrushPreset>{Tables::retouchDab()}, 1}};
}

class BrushPresetTablesTest : public EditorStateTest {};

}  // namespace

TEST(BrushPresetTables, CloneRowsArePaintRowsWithoutTheDottedOne) {
  const auto& paint = Tables::paintPresets();
  const auto& clone = Tables::clonePresets();
  // This has to stop the test on failure, because the loop below reads one row ahead: the last of
  // the 21 clone rows, 20, is compared with paint[21].
  ASSERT_EQ(clone.size() + 1, paint.size());
  for (size_t i = 0; i < clone.size(); ++i) {
    SCOPED_TRACE(i);
    // Paint row 3 is the one left out. Clone rows 0 to 2 keep their index and later ones shift by
    // one, so clone[3] equals paint[4].
    EXPECT_EQ(clone[i], paint[i <= 2 ? i : i + 1]);
    EXPECT_EQ(Tables::paintIndexOfCloneRow(int(i)), int(i <= 2 ? i : i + 1));
  }
  // The fourth Clone cell: pressure 0.77, spacing 0.16, the sixth tip.
  EXPECT_EQ(clone[3].pressure, 0.77f);
  EXPECT_EQ(clone[3].spacing, 0.16f);
  EXPECT_EQ(clone[3].tips, std::vector<std::string>{"brushPattern6.png"});
}

TEST(BrushPresetTables, PR4IsTheOnlyDottedPaintPreset) {
  const auto& paint = Tables::paintPresets();
  // The comparison works both ways: row 3 must have an interval, and a nonzero interval in another
  // row fails too, with its PR number in the message.
  for (size_t i = 0; i < paint.size(); ++i)
    EXPECT_EQ(paint[i].dottedLineInterval != 0, i == 3) << "PR" << i + 1;
  EXPECT_EQ(paint[3].dottedLineInterval, 80);
  EXPECT_EQ(paint[3].spacing, 0);
  EXPECT_EQ(paint[7].angleJitter, 0.99f) << "PR8 is not quite 1";
  for (const auto& row : Tables::clonePresets()) EXPECT_EQ(row.dottedLineInterval, 0);
}

TEST(BrushPresetTables, EachTableKeepsItsBrushKind) {
  const auto& smudge = Tables::smudgePresets();
  EXPECT_EQ(smudge[5], smudge[6]) << "PR6 and PR7 write the same values";
  for (const auto& table : allTables()) {
    SCOPED_TRACE(table.name);
    EXPECT_EQ(table.rows.size(), table.count);
    const bool smudges = std::string(table.name) == "Smudge";
    // The two smudge fields go together: a row marked as smudge must also have a nonzero
    // canvasPickInterval, and a row of another table must have zero.
    for (const auto& row : table.rows) {
      EXPECT_EQ(row.isSmudge, smudges);
      EXPECT_EQ(row.canvasPickInterval != 0, smudges);
      EXPECT_EQ(row.tailLength, 1);
      EXPECT_FALSE(row.useCanvasAsPaintColor);
      EXPECT_FALSE(row.followFlowAngle);
    }
  }
  const auto& first = Tables::effectPresets()[0];
  EXPECT_EQ(first.tips, (std::vector<std::string>{"brushPattern21.png", "brushPattern22.png",
                                                  "brushPattern23.png", "brushPattern24.png"}));
  EXPECT_EQ(first.spacing, 0.31f);
  EXPECT_EQ(first.scatter, 1);
  EXPECT_EQ(first.hueJitter, 1);
}

TEST_F(BrushPresetTablesTest, EveryPresetNamesTipsOfTheLibrary) {
  const auto tips = KPBrushTipLib::getBrushTipLib();
  for (const auto& table : allTables())
    for (size_t i = 0; i < table.rows.size(); ++i)
      EXPECT_TRUE(tips->areBrushTipsValid(table.rows[i].tips)) << table.name << " row " << i;
}

// Size, colour and the options beside the brush stay as they were.
TEST_F(BrushPresetTablesTest, NoPresetWritesSizeColourOrTheOptions) {
  const auto store = oZAppData::getAppData()->featureSettings();
  const plat::graphics::Color red{1, 0, 0, 1};
  for (const auto& table : allTables()) {
    for (const auto& row : table.rows) {
      // The values are set again before each row, so a row that overwrites one fails under its own
      // table's name and cannot spoil the check of the next row.
      store->setPaintBrushSize(37);
      store->setPaintBrushColor(red);
      store->setPaintBrushSizeChangeWithZoom(false);
      store->setPaintBrushShowOutline(false);
      store->setPaintBrushPlotInterval(3);
      store->setPaintBrushExtraSize(2);
      row.writeTo(*store);
      EXPECT_EQ(store->paintBrushSize(), 37) << table.name;
      EXPECT_EQ(store->paintBrushColor(), red) << table.name;
      EXPECT_FALSE(store->paintBrushSizeChangeWithZoom()) << table.name;
      EXPECT_FALSE(store->paintBrushShowOutline()) << table.name;
      EXPECT_EQ(store->paintBrushPlotInterval(), 3) << table.name;
      EXPECT_EQ(store->paintBrushExtraSize(), 2) << table.name;
      // This shows that writeTo did reach the store; without it a writeTo that did nothing would
      // pass the checks above.
      EXPECT_EQ(store->paintBrushTips(), row.tips) << table.name;
    }
  }
}
