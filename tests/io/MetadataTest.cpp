/*
 * Checks how a photo's property dictionary is normalised for export and then shown, edited and
 * stored. Constructing oZMetadata from a dictionary and a software text does the normalising; its
 * IPTC and GPS parts are edited through references, and dictionary() gives the result with those
 * edits in it. The EXIF model is tested on its own, as a reader that turns raw values into display
 * text. Throughout, keys match in any letter case but keep the spelling the photo used, and a
 * value of the wrong kind counts as absent.
 */
#include <gtest/gtest.h>

#include "io/export/oZMetadata.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Value.h"
#include "support/TempDir.h"

namespace {

using plat::Value;

// The complete set of 21 fields. A test that finds each of them and also a size of 21 knows that
// nothing else is in the block.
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
  // Only the top-level orientation is reset; the nested one keeps the photo's 6 at this stage.
  EXPECT_EQ(normalised["{TIFF}"]["Orientation"], Value(6));
  EXPECT_EQ(normalised["{TIFF}"]["Software"], Value("Vorandel X 1.0 (7)"));
  EXPECT_EQ(normalised["{TIFF}"]["Make"], Value("Apple"));
  EXPECT_FALSE(normalised.contains("{MakerApple}"));
  // Only Apple's maker block is dropped; those of other makers pass through.
  EXPECT_TRUE(normalised.contains("{MakerCanon}"));
  EXPECT_EQ(normalised["{GPS}"], gps);
  EXPECT_EQ(normalised["{EXIF}"], exif);
  EXPECT_EQ(normalised["PixelWidth"], Value(4032));
}

TEST(MetadataTest, IptcIsFilledOutKeepingThePhotosValuesOfTheRightKind) {
  // One case of each sort: good text, a good list, text where a list belongs, and a number where
  // text belongs.
  const Value photo = Value::dictionary({{"{IPTC}", Value::dictionary({
                                                        {"City", "Lyon"},
                                                        {"Keywords", Value::array({"river", "dusk"})},
                                                        {"Byline", "not a list"},
                                                        {"Credit", 5},
                                                    })}});
  const Value iptc = oZMetadata(photo, "s").dictionary()["{IPTC}"];

  // Four fields came with the photo and 17 were filled in.
  EXPECT_EQ(iptc.size(), 21u);
  EXPECT_EQ(iptc["City"], Value("Lyon"));
  EXPECT_EQ(iptc["Keywords"], Value::array({"river", "dusk"}));
  EXPECT_EQ(iptc["Byline"], Value::array({""})) << "a list field holding text counts as absent";
  EXPECT_EQ(iptc["Credit"], Value("")) << "a text field holding a number counts as absent";
  for (const char* key : kIptcKeys) EXPECT_TRUE(iptc.contains(key)) << key;
}

TEST(MetadataTest, SourceWithoutBlocksGetsFourAndKeysAreFoundInAnyLetterCase) {
  // An empty source still gets its four blocks, the software stamp and an upright orientation.
  const Value bare = oZMetadata(Value(), "s").dictionary();
  EXPECT_EQ(bare["{EXIF}"], Value::dictionary());
  EXPECT_EQ(bare["{GPS}"], Value::dictionary());
  EXPECT_EQ(bare["{TIFF}"], Value::dictionary({{"Software", "s"}}));
  EXPECT_EQ(bare["{IPTC}"].size(), 21u);
  EXPECT_EQ(bare["Orientation"], Value(1));

  // The blocks are found under their own spelling, and the block that replaces the text under
  // "{Gps}" keeps that spelling as well.
  const Value photo = Value::dictionary({
      {"{tiff}", Value::dictionary({{"software", "old"}})},
      {"{makerapple}", Value::dictionary()},
      {"{Gps}", "not a block"},
  });
  const Value normalised = oZMetadata(photo, "new").dictionary();
  EXPECT_EQ(normalised["{tiff}"], Value::dictionary({{"software", "new"}}));
  // A second block under the standard spelling would leave two software stamps side by side.
  EXPECT_FALSE(normalised.contains("{TIFF}"));
  EXPECT_FALSE(normalised.contains("{makerapple}"));
  EXPECT_EQ(normalised["{Gps}"], Value::dictionary()) << "a block of the wrong kind counts as absent";
}

TEST(MetadataTest, SoftwareNamesTheEdition) {
  // The arguments are the classic flag, the Kova flag and the version text; with neither flag set
  // the name is Vorandel X.
  EXPECT_EQ(oZMetadata::softwareForEdition(true, false, "2.0 (9)"), "Vorandel Classic 2.0 (9)");
  EXPECT_EQ(oZMetadata::softwareForEdition(false, true, "2.0 (9)"), "Quenlor 2.0 (9)");
  EXPECT_EQ(oZMetadata::softwareForEdition(false, false, "2.0 (9)"), "Vorandel X 2.0 (9)");
}

}  // namespace

namespace {

TEST(MetadataTest, ExifDisplayStrings) {
  const Value exif = Value::dictionary({
      {"ExposureTime", 0.008},
      {"Flash", 25},
      {"FNumber", 1.8},
      {"ApertureValue", 1.69},
      {"ColorSpace", 65535},
      {"ComponentsConfiguration", Value::array({1, 2, 3, 0, 9, -1})},
      {"DateTimeOriginal", "2024:03:05 14:07:09"},
      {"DateTimeDigitized", "not a date"},
      {"ExifVersion", Value::array({2, 3, 2})},
      {"ISOSpeedRatings", Value::array({50, 100})},
      {"MeteringMode", 2},
      {"SensingMethod", 6},
      {"LightSource", 21},
      {"SceneType", 1},
      {"PixelXDimension", 4032},
      {"WhiteBalance", "auto"},
      {"UnknownKey", 7},
  });
  // Below one second the time is shown as a rounded fraction: 1 / 0.008 = 125, and 1 / 0.6 = 1.67
  // becomes "1/2". From one second up the plain number is shown, as it is for the extremely short
  // 0.00001 and for 0, which cannot be divided by.
  const struct {
    Value exposure;
    const char* shown;
  } exposures[] = {{0.008, "1/125"}, {1.0 / 60, "1/60"}, {2, "2"},
                   {0.6, "1/2"},     {0.00001, "1e-05"}, {0, "0"}};
  for (const auto& e : exposures) {
    // Each case works on a copy, so the shared dictionary stays as the later checks expect it.
    Value photo = exif;
    photo["ExposureTime"] = e.exposure;
    EXPECT_EQ(oZMetadataEXIF(photo).formattedValue("ExposureTime"), e.shown) << e.exposure;
  }
  // EXIF packs the flash into bits: bit 0 says it fired, bits 3 and 4 hold the mode. So 25 = 16 +
  // 8 + 1 is auto and fired, 9 = 8 + 1 is on and fired, and 16 is off and not fired. A plain 0
  // gets a text of its own.
  const struct {
    int flash;
    const char* shown;
  } flashes[] = {{25, "Auto, Fired"}, {16, "OFF, Did not fire"}, {9, "ON, Fired"}, {0, "No flash function"}};
  for (const auto& f : flashes) {
    Value photo = exif;
    photo["Flash"] = f.flash;
    EXPECT_EQ(oZMetadataEXIF(photo).formattedValue("Flash"), f.shown) << f.flash;
  }

  const oZMetadataEXIF model(exif);
  // Besides the known codes this covers the fallbacks: component codes outside 1 to 3 become "-",
  // a date that cannot be parsed is shown as it stands, a code without a name (SensingMethod 6) or
  // an unknown key shows its raw value, and a missing key gives empty text.
  const struct {
    const char* key;
    const char* shown;
  } shown[] = {
      {"FNumber", "1.8"},
      {"ApertureValue", "1.690000"},
      {"ColorSpace", "Unspecified"},
      {"ComponentsConfiguration", "Y, Cb, Cr, -, -, -"},
      {"DateTimeOriginal", "Tue, Mar 05, 2024, 02:07 PM"},
      {"DateTimeDigitized", "not a date"},
      {"ExifVersion", "2.3.2"},
      {"ISOSpeedRatings", "50, 100"},
      {"MeteringMode", "CenterWeightedAverage"},
      {"SensingMethod", "6"},
      {"LightSource", "D65"},
      {"SceneType", "Standard"},
      {"PixelXDimension", "4032"},
      {"WhiteBalance", "auto"},
      {"UnknownKey", "7"},
      {"Contrast", ""},
  };
  for (const auto& s : shown) EXPECT_EQ(model.formattedValue(s.key), s.shown) << s.key;
  EXPECT_EQ(model.formattedKey("ExposureTime"), "Exposure Time");
  EXPECT_EQ(model.formattedKey("SceneType"), "Scene Type");
  // A key without a label is its own label.
  EXPECT_EQ(model.formattedKey("UnknownKey"), "UnknownKey");
  EXPECT_FLOAT_EQ(model.FNumber(), 1.8f);
  EXPECT_EQ(model.isoSpeedRating(), (std::vector<int>{50, 100}));
  // The typed getter falls back to 0, while formattedValue still shows the text "auto" for the
  // same field.
  EXPECT_EQ(model.whiteBalance(), 0) << "a value of the wrong kind counts as absent";
  EXPECT_EQ(model.dictionary(), exif) << "reading changes nothing";
}

TEST(MetadataTest, IptcIsEditedFromTextAndShownJoined) {
  oZMetadata metadata(Value::dictionary({{"{IPTC}", Value::dictionary({{"city", "Lyon"}})}}), "s");
  // A reference into metadata, so the edits below appear in metadata.dictionary() without a
  // separate step to store them.
  oZMetadataIPTC& iptc = metadata.iptc();
  iptc.setValueForKey("a,b", "keywords");
  iptc.setValueForKey("Paris", "CITY");
  // Names outside the 21 fields are dropped without an error, which keeps the size at 21 below.
  iptc.setValueForKey("ignored", "NotAField");
  iptc.setValueForKey("x,y", "Headline");

  EXPECT_EQ(iptc.keywords(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(iptc.city(), "Paris");
  EXPECT_EQ(iptc.headline(), "x,y") << "only list fields are split";
  const Value stored = metadata.dictionary()["{IPTC}"];
  EXPECT_EQ(stored["Keywords"], Value::array({"a", "b"}));
  EXPECT_EQ(stored["city"], Value("Paris")) << "written back under the photo's spelling";
  EXPECT_FALSE(stored.contains("City"));
  EXPECT_FALSE(stored.contains("NotAField"));
  EXPECT_EQ(stored.size(), 21u);

  // Joined by a bare comma, the form setValueForKey splits, so the shown text can be edited and
  // set again. EXIF lists are joined with a comma and a space instead.
  EXPECT_EQ(iptc.formattedValue("Keywords"), "a,b");
  EXPECT_EQ(iptc.formattedValue("CITY"), "Paris");
  EXPECT_EQ(iptc.formattedValue("Byline"), "");
  EXPECT_EQ(iptc.formattedValue("Missing"), "");
  EXPECT_EQ(iptc.formattedKey("Keywords"), "Keywords (Coma separated)");
  EXPECT_EQ(iptc.formattedKey("Byline"), "Author");
}

TEST(MetadataTest, GpsFieldsSettersAndLocationRemoval) {
  // Mixed on purpose: a lower-case key, a whole word as reference and a number held as text.
  oZMetadata metadata(Value::dictionary({{"{GPS}", Value::dictionary({{"latitude", 48.85},
                                                                      {"LatitudeRef", "North"},
                                                                      {"Longitude", 2.35},
                                                                      {"LongitudeRef", "E"},
                                                                      {"Altitude", "35.5"},
                                                                      {"ImgDirection", 123.75},
                                                                      {"Speed", 3}})}}),
                      "s");
  oZMetadataGPS& gps = metadata.gps();
  EXPECT_FLOAT_EQ(gps.latitude(), 48.85f);
  // The getter takes just the first letter of "North".
  EXPECT_EQ(gps.latitudeRef(), 'N');
  EXPECT_FLOAT_EQ(gps.altitude(), 35.5f) << "numeric text";
  EXPECT_TRUE(gps.hasLongitudeLatitudeInfo());

  gps.setLatitudeRef('S');
  // 10.5 is exact in a float, so the stored double can be compared for equality; 48.85 would not
  // survive that.
  gps.setLatitude(10.5f);
  gps.setImageDirectionRef('T');
  gps.setTimeStamp("12:00:00");
  // A copy taken at this moment, which is why the dictionary is fetched again after the removal.
  Value stored = metadata.dictionary()["{GPS}"];
  EXPECT_EQ(stored["LatitudeRef"], Value("S"));
  EXPECT_EQ(stored["latitude"], Value(10.5)) << "written under the block's spelling";
  EXPECT_EQ(stored["ImgDirectionRef"], Value("T"));
  EXPECT_EQ(stored["TimeStamp"], Value("12:00:00"));

  gps.removeLongitudeLatitudeInfo();
  EXPECT_FALSE(gps.hasLongitudeLatitudeInfo());
  // The removal takes more than the coordinates: altitude, image direction with its reference, and
  // the time stamp go too, and only the speed stays.
  EXPECT_EQ(metadata.dictionary()["{GPS}"], Value::dictionary({{"Speed", 3}}));
}

TEST(MetadataTest, SerializedDictionaryReadsBackNormalised) {
  testsupport::TempDir folder;
  // This setting is global, so the test points it at its own folder for both the write and the
  // read.
  plat::Paths::setDataDirectory(folder.path());
  oZMetadata metadata(
      Value::dictionary({{"Orientation", 8}, {"{TIFF}", Value::dictionary({{"Make", "Cam"}})}}), "first");
  metadata.iptc().setCredit("me");
  ASSERT_TRUE(metadata.serialize());
  // Reading back normalises again with the software text given here, so "second" replaces the
  // "first" that was stored.
  const auto back = oZMetadata::deserialize("second");
  // Put back before the result is checked, since a failed ASSERT_TRUE leaves the test at once.
  plat::Paths::setDataDirectory({});
  ASSERT_TRUE(back);
  EXPECT_EQ(back->iptc().credit(), "me");
  EXPECT_EQ(back->tiff().make(), "Cam");
  EXPECT_EQ(back->tiff().software(), "second");
  EXPECT_EQ(back->dictionary()["Orientation"], Value(1));
  // Constructed without arguments there is no normalising: no blocks, no stamp and no orientation,
  // unlike an empty source passed with a software text.
  EXPECT_EQ(oZMetadata().dictionary(), Value::dictionary());
}

}  // namespace
