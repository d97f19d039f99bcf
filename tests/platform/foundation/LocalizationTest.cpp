/*
 * Switches the global translation table on and off, and clears it at the end so later tests see
 * untranslated text.
 */
#include "platform/foundation/Localization.h"

#include <gtest/gtest.h>

namespace {

TEST(LocalizationTest, TranslatesWhatTheTableHoldsAndPassesTheRestThrough) {
  EXPECT_EQ(L("Cancel"), "Cancel");
  plat::setLocalizationTable({{"Cancel", "Abbrechen"}});
  EXPECT_EQ(L("Cancel"), "Abbrechen");
  EXPECT_EQ(L("Done"), "Done");
  plat::setLocalizationTable({});
  EXPECT_EQ(L("Cancel"), "Cancel");
}

}  // namespace
