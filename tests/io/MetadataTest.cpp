#include <gtest/gtest.h>

#include "io/export/oZMetadata.h"
#include "platform/foundation/Value.h"

namespace {

using plat::Value;

const char* const kIptcKeys[] = {
    "Country/PrimaryLocationName",
    "Province/State",
    "Source",
    "SupplementalCategory",
    "SpecialInstructions",
    "ObjectName",
    "Headline",
    "Keywords",
    "SubLocation",
    "OriginalTransmissionReference",
    "Contact",
    "Category",
    "Caption/Abstract",
    "City",
    "Writer/Editor",
    "CopyrightNotice",
    "Byline",
    "Country/PrimaryLocationCode",
    "BylineTitle",
    "Credit",
    "DateCreated",
};

TEST(MetadataTest, PhotoIsUprightUnmarkedByTheMakerAndStampedWhileTheRestPassesThrough) {
  const Value gps = Value::dictionary({{"Latitude", 48.85}, {"LatitudeRef", "N"}, {"Altitude", "35.2"}});
  const Value exif = Value::dictionary({{"FNumber", 1.8}, {"ISOSpeedRatings", Value::array({50})}});
  const Value photo = Value::dictionary({
      {"Orientation", 6},
      {"PixelWidth", 4032},
      {"{TIFF}", Value::dictionary({{"Orientation", 6}, {"Software", "16.1"}, {"Make", "Apple"}})},
      {"{EXIF}", exif},
      {"{GPS}", gps},
      {"{MakerApple}", Value::dictionary({{"8", Value::array({0.1, 0.2})}})},
      {"{MakerCanon}", Value::dictionary({{"1", 1}})},
  });
  const Value normalised = oZMetadata(photo, "Vorandel X 1.0 (7)").dictionary();

  EXPECT_EQ(normalised["Orientation"], Value(1));
  EXPECT_EQ(normalised["{TIFF}"]["Orientation"], Value(6));
  EXPECT_EQ(normalised["{TIFF}"]["Software"], Value("Vorandel X 1.0 (7)"));
  EXPECT_EQ(normalised["{TIFF}"]["Make"], Value("Apple"));
  EXPECT_FALSE(normalised.contains("{MakerApple}"));
  EXPECT_TRUE(normalised.contains("{MakerCanon}"));
  EXPECT_EQ(normalised["{GPS}"], gps);
  EXPECT_EQ(normalised["{EXIF}"], exif);
  EXPECT_EQ(normalised["PixelWidth"], Value(4032));
}

TEST(MetadataTest, IptcIsFilledOutKeepingThePhotosValuesOfTheRightKind) {
  const Value photo = Value::dictionary({{"{IPTC}", Value::dictionary({
                                                        {"City", "Lyon"},
                                                        {"Keywords", Value::array({"river", "dusk"})},
                                                        {"Byline", "not a list"},
                                                        {"Credit", 5},
                                                    })}});
  const Value iptc = oZMetadata(photo, "s").dictionary()["{IPTC}"];

  EXPECT_EQ(iptc.size(), 21u);
  EXPECT_EQ(iptc["City"], Value("Lyon"));
  EXPECT_EQ(iptc["Keywords"], Value::array({"river", "dusk"}));
  EXPECT_EQ(iptc["Byline"], Value::array({""})) << "a list field holding text counts as absent";
  EXPECT_EQ(iptc["Credit"], Value("")) << "a text field holding a number counts as absent";
  for (const char* key : kIptcKeys) EXPECT_TRUE(iptc.contains(key)) << key;
}

TEST(MetadataTest, SourceWithoutBlocksGetsFourAndKeysAreFoundInAnyLetterCase) {
  const Value bare = oZMetadata(Value(), "s").dictionary();
  EXPECT_EQ(bare["{EXIF}"], Value::dictionary());
  EXPECT_EQ(bare["{GPS}"], Value::dictionary());
  EXPECT_EQ(bare["{TIFF}"], Value::dictionary({{"Software", "s"}}));
  EXPECT_EQ(bare["{IPTC}"].size(), 21u);
  EXPECT_EQ(bare["Orientation"], Value(1));

  const Value photo = Value::dictionary({
      {"{tiff}", Value::dictionary({{"software", "old"}})},
      {"{makerapple}", Value::dictionary()},
      {"{Gps}", "not a block"},
  });
  const Value normalised = oZMetadata(photo, "new").dictionary();
  EXPECT_EQ(normalised["{tiff}"], Value::dictionary({{"software", "new"}}));
  EXPECT_FALSE(normalised.contains("{TIFF}"));
  EXPECT_FALSE(normalised.contains("{makerapple}"));
  EXPECT_EQ(normalised["{Gps}"], Value::dictionary()) << "a block of the wrong kind counts as absent";
}

TEST(MetadataTest, SoftwareNamesTheEdition) {
  EXPECT_EQ(oZMetadata::softwareForEdition(true, false, "2.0 (9)"), "Vorandel Classic 2.0 (9)");
  EXPECT_EQ(oZMetadata::softwareForEdition(false, true, "2.0 (9)"), "Quenlor 2.0 (9)");
  EXPECT_EQ(oZMetadata::softwareForEdition(false, false, "2.0 (9)"), "Vorandel X 2.0 (9)");
}

}  // namespace
