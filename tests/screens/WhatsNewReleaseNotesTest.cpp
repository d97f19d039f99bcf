/*
 * Pins down what whatsNewReleaseNotes returns and ties its newest entry to the running program.
 * One test flattens the nested list of versions and notes into rows and compares them in order
 * with a table; the other looks only at the front entry. Each test fetches its own copy of the
 * list, so neither depends on the other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/oZCommon.h"
#include "screens/KPWhatsNewReleaseNotes.h"

TEST(WhatsNewReleaseNotesTest, ElevenVersionsWithEighteenNotesNewestFirst) {
  struct Row {
    std::string version;  // empty: a further note of the version above
    std::string start;    // how the note begins
    std::string video;
  };
  const std::vector<Row> expected = {
      {"3.5.4", "Fixed a bug that created white halo", ""},
      {"3.5.3", "You can now increase the supported resolution upto 6000", ""},
      {"", "Snap indicators in transform section.", ""},
      {"", "Snapping is now supported for text.", ""},
      {"3.5.2", "Fixed a bug that resulted in freezing", ""},
      {"", "Fixed a bug that resulted partial loading", ""},
      {"3.5.1", "Critical bug fix from the last update.", ""},
      {"3.5.0", "Major improvements in \"Auto Mask\" accuracy.", "changeSetAutoMask"},
      {"3.4.0", "Added a new effect \"Long Shadow\".", "changeSetLongShadow"},
      {"", "Added a new effect \"Radial Shadow.\"", "changeSetRadialShadow"},
      {"", "Bug fixes and performance improvements.", ""},
      {"3.3.2", "Integration with our brand new app, \"Vorandel V\".", ""},
      {"3.3.1", "Fixed a bug from the last update.", ""},
      {"3.3.0", "New effect \"Mask Contour\".", "changeSetMaskContour"},
      {"", "New effect \"Inner Glow\".", "changeSetInnerGlow"},
      {"", "New effect \"Electric Spark\".", "changeSetElectricEdge"},
      {"3.2.4", "Masking of an adjustment layer was not getting honored.", ""},
      {"3.2.3", "Improved stability.", ""},
  };
  const auto notes = whatsNewReleaseNotes();
  // A version without notes would add no row below, so the versions are counted separately from
  // the rows.
  ASSERT_EQ(notes.size(), 11u);
  std::vector<Row> shown;
  for (const auto& version : notes) {
    for (size_t i = 0; i < version.items.size(); ++i) {
      const auto& item = version.items[i];
      EXPECT_FALSE(item.image || item.link) << item.description;
      // Only a version's first note carries its number: 3.5.3 with three notes gives "3.5.3", "",
      // "". A note filed under the wrong version therefore shows up as a version mismatch.
      shown.push_back({i == 0 ? version.versionNumber : "", item.description, item.video.value_or("")});
    }
  }
  // Fatal, because the loop below uses one index for both lists and would run past the end of a
  // shorter one.
  ASSERT_EQ(shown.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(shown[i].version, expected[i].version) << i;
    // Only the beginning is compared, so the rest of a note can be reworded without touching the
    // table.
    EXPECT_TRUE(shown[i].start.starts_with(expected[i].start)) << shown[i].start;
    EXPECT_EQ(shown[i].video, expected[i].video) << i;
  }
}

// The about screen shows the program's version; the sheet's newest notes
// are that version's, so the two screens never disagree.
TEST(WhatsNewReleaseNotesTest, TheNewestNotesAreThoseOfTheProgramsVersion) {
  const auto notes = whatsNewReleaseNotes();
  // Fatal, because front() on an empty vector is undefined.
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.front().versionNumber, oZCommon::getAppVersionString());
}
