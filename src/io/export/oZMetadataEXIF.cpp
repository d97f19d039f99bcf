/*
 * Reads the EXIF block of a photo and turns its values into text for display. One table drives
 * both halves: for each known key it gives the kind of value accepted, a readable name and a
 * display style. The constructor copies values of the right kind into fields_ under the table's
 * spelling, and number(), text() and list() read them from there. formattedValue() looks up the
 * style and calls the matching formatter, falling back to the plain description of the stored
 * value when the key is unknown, the kind is wrong or a formatter has no answer.
 */
#include "io/export/oZMetadataEXIF.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// The kind a stored value must have to be copied into fields_. The accessors rely on it.
enum class Kind { Number, Text, List };

enum class Display {
  Raw,
  SixDecimals,  // "%2.6f"
  OneDecimal,   // "%2.1f"
  ColorSpace,
  Components,
  Date,
  DottedList,  // 2.3.1
  CommaList,   // 50, 100
  Names,
  Exposure,
  Flash,
};

using Names = std::vector<std::pair<int, const char*>>;

// The names list is filled only for entries shown with Display::Names; it pairs a code with its
// text.
struct Entry {
  const char* key;
  Kind kind;
  const char* readable;
  Display display;
  Names names;
};

const std::vector<Entry>& table() {
  // Built once and never changed afterwards, so the Entry pointers given out by entryForKey() stay
  // valid.
  static const std::vector<Entry> entries{
      {"ApertureValue", Kind::Number, "Aperture Value", Display::SixDecimals, {}},
      {"BrightnessValue", Kind::Number, "Brightness Value", Display::SixDecimals, {}},
      {"ColorSpace", Kind::Number, "Color Space", Display::ColorSpace, {}},
      {"ComponentsConfiguration", Kind::List, "Components Configuration", Display::Components, {}},
      {"DateTimeDigitized", Kind::Text, "Date Time Digitized", Display::Date, {}},
      {"DateTimeOriginal", Kind::Text, "Date Time Original", Display::Date, {}},
      {"ExifVersion", Kind::List, "Exif Version", Display::DottedList, {}},
      {"ExposureMode",
       Kind::Number,
       "Exposure Mode",
       Display::Names,
       {{0, "Auto exposure"}, {1, "Manual exposure"}, {2, "Auto bracket"}}},
      {"ExposureProgram",
       Kind::Number,
       "Exposure Program",
       Display::Names,
       {{0, "Not defined"},
        {1, "Manual"},
        {2, "Normal program"},
        {3, "Aperture priority"},
        {4, "Shutter priority"},
        {5, "Creative program"},
        {6, "Action program"},
        {7, "Portrait mode"},
        {8, "Landscape mode"}}},
      {"ExposureTime", Kind::Number, "Exposure Time", Display::Exposure, {}},
      {"FNumber", Kind::Number, "FNumber", Display::OneDecimal, {}},
      {"Flash", Kind::Number, "Flash", Display::Flash, {}},
      {"FlashPixVersion", Kind::List, "Flash Pix Version", Display::DottedList, {}},
      {"FocalLength", Kind::Number, "Focal Length", Display::OneDecimal, {}},
      {"FocalLenIn35mmFilm", Kind::Number, "Focal Length In 35mm Film", Display::Raw, {}},
      {"ISOSpeedRatings", Kind::List, "ISO Speed Ratings", Display::CommaList, {}},
      {"MeteringMode",
       Kind::Number,
       "Metering Mode",
       Display::Names,
       {{0, "Unknown"},
        {1, "Average"},
        {2, "CenterWeightedAverage"},
        {3, "Spot"},
        {4, "MultiSpot"},
        {5, "Pattern"},
        {6, "Partial"}}},
      {"PixelXDimension", Kind::Number, "Pixel X Dimension", Display::Raw, {}},
      {"PixelYDimension", Kind::Number, "Pixel Y Dimension", Display::Raw, {}},
      {"SceneCaptureType",
       Kind::Number,
       "Scene Capture Type",
       Display::Names,
       {{0, "Standard"}, {1, "Landscape"}, {2, "Portrait"}, {3, "Night scene"}}},
      {"SceneType", Kind::Number, "Scene Type", Display::Names, {{1, "Standard"}}},
      {"SensingMethod",
       Kind::Number,
       "Sensing Method",
       Display::Names,
       {{1, "Not defined"},
        {2, "One-chip color area sensor"},
        {3, "Two-chip color area sensor"},
        {4, "Three-chip color area sensor"},
        {5, "Color sequential area sensor"},
        {7, "Trilinear sensor"},
        {8, "Color sequential linear sensor"}}},
      {"Sharpness", Kind::Number, "Sharpness", Display::Names, {{0, "Normal"}, {1, "Soft"}, {2, "Hard"}}},
      {"Contrast", Kind::Number, "Contrast", Display::Names, {{0, "Normal"}, {1, "Soft"}, {2, "Hard"}}},
      {"CustomRendered",
       Kind::Number,
       "CustomRendered",
       Display::Names,
       {{0, "Normal process"}, {1, "Custom process"}}},
      {"Saturation", Kind::Number, "Saturation", Display::Names, {{0, "Normal"}, {1, "Low"}, {2, "High"}}},
      {"LightSource",
       Kind::Number,
       "LightSource",
       Display::Names,
       {{0, "Unknown"},
        {1, "Daylight"},
        {2, "Fluorescent"},
        {3, "Tungsten"},
        {4, "Flash"},
        {9, "Fine weather"},
        {10, "Cloudy weather"},
        {11, "Shade"},
        {12, "Daylight fluorescent"},
        {13, "Day white fluorescent"},
        {14, "Cool white fluorescent"},
        {15, "White fluorescent"},
        {17, "Standard light A"},
        {18, "Standard light B"},
        {19, "Standard light C"},
        {20, "D55"},
        {21, "D65"},
        {22, "D75"},
        {23, "D50"},
        {24, "ISO studio tungsten"},
        {25, "Other light source"}}},
      {"ShutterSpeedValue", Kind::Number, "Shutter Speed Value", Display::SixDecimals, {}},
      {"SubjectArea", Kind::List, "Subject Area", Display::CommaList, {}},
      {"WhiteBalance",
       Kind::Number,
       "White Balance",
       Display::Names,
       {{0, "Auto white balance"}, {1, "Manual white balance"}}},
  };
  return entries;
}

// Ignores letter case by comparing upper-case forms, and returns null for a key the table does not
// hold.
const Entry* entryForKey(std::string_view key) {
  const std::string upper = oZMetadataObject::upperCase(key);
  for (const Entry& entry : table()) {
    if (oZMetadataObject::upperCase(entry.key) == upper) return &entry;
  }
  return nullptr;
}

std::string printed(const char* format, double value) {
  char buffer[64];
  // snprintf cuts text that does not fit the buffer and still terminates it.
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string joined(const std::vector<int>& numbers, const char* separator) {
  std::string out;
  for (size_t i = 0; i < numbers.size(); ++i) out += (i ? separator : "") + std::to_string(numbers[i]);
  return out;
}

// Codes outside 0 to 6 read as "-", the same as code 0, so a bad value cannot index past the
// array.
const char* componentName(int code) {
  static constexpr std::array<const char*, 7> kNames{"-", "Y", "Cb", "Cr", "R", "G", "B"};
  return code >= 0 && code < int(kNames.size()) ? kNames[size_t(code)] : "-";
}

}  // namespace

oZMetadataEXIF::oZMetadataEXIF(const plat::Value& dictionary) : oZMetadataObject(dictionary) {
  for (const Entry& entry : table()) {
    const plat::Value* value = valueForKey(entry.key);
    const plat::Value* typed = entry.kind == Kind::Number ? getIfNumber(value)
                               : entry.kind == Kind::Text ? getIfString(value)
                                                          : getIfArray(value);
    // A value of the wrong kind is left out of fields_, so the accessors treat it as absent, while
    // formattedValue() can still describe it from the stored dictionary.
    if (typed) fields_[entry.key] = *typed;
    // Registered for each table entry, whether or not the photo has the value.
    setReadableName(entry.key, entry.readable);
  }
}

// Keys are given in the table's spelling. An absent value reads as 0 and cannot be told from a
// stored 0.
double oZMetadataEXIF::number(const char* key) const {
  const auto found = fields_.find(key);
  return found == fields_.end() ? 0 : found->second.asDouble();
}

std::string oZMetadataEXIF::text(const char* key) const {
  const auto found = fields_.find(key);
  return found == fields_.end() ? std::string() : found->second.asString();
}

std::vector<int> oZMetadataEXIF::list(const char* key) const {
  std::vector<int> numbers;
  const auto found = fields_.find(key);
  if (found == fields_.end()) return numbers;
  // The array is used without a null check because the constructor admits only arrays for List
  // entries. Calling this with the key of a Number or Text entry would break that.
  for (const plat::Value& item : *found->second.getArray()) numbers.push_back(int(item.asInt()));
  return numbers;
}

// Writes an exposure time as "1/d". It first finds the hundred in which 1/n drops below the time,
// then walks through that hundred until the distance to 1/d starts to grow, and takes the step
// before. For 1/250 s, n stops at 300, the walk starts from 201, and the distance grows at 251,
// giving "1/250".
std::string oZMetadataEXIF::exposureFraction(double seconds) {
  for (int n = 100; n <= 8900; n += 100) {
    if (1.0 / n >= seconds) continue;
    double previous = std::abs(1.0 / (n - 99) - seconds);
    for (int d = n - 98; d <= n - 1; ++d) {
      const double distance = std::abs(1.0 / d - seconds);
      if (distance > previous) return "1/" + std::to_string(d - 1);
      previous = distance;
    }
    // The distance did not grow within this hundred; the empty text makes formattedValue() show
    // the raw value.
    return {};
  }
  // Reached when no n up to 8900 gives a fraction below the time, as for 0.0001 s.
  return {};
}

// Bit 0 tells whether the flash fired, bits 3 and 4 hold the mode. The value 25 has bit 0 set and
// 25 >> 3 is 3, giving "Auto, Fired"; 16 gives "OFF, Did not fire". In mode 0 the fired bit is not
// shown.
std::string oZMetadataEXIF::flashText(int flash) {
  const char* fired = (flash & 1) ? "Fired" : "Did not fire";
  switch ((flash >> 3) & 3) {
    case 1:
      return std::string("ON, ") + fired;
    case 2:
      return std::string("OFF, ") + fired;
    case 3:
      return std::string("Auto, ") + fired;
    default:
      return "No flash function";
  }
}

std::string oZMetadataEXIF::readableDate(std::string_view exifDate) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char trailing = 0;
  const std::string text(exifDate);
  // The final %c is there to catch extra characters: exactly six conversions means the text ended
  // after the seconds. Seven means trailing text, fewer means a part is missing, and both are
  // refused.
  if (std::sscanf(text.c_str(), "%4d:%2d:%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second,
                  &trailing) != 6)
    return {};
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(month)),
                                         std::chrono::day(unsigned(day))};
  // date.ok() refuses days such as 30 February and a zero month, which also keeps the month index
  // below in range. Second 60 is allowed for a leap second.
  if (!date.ok() || hour > 23 || minute > 59 || second > 60 || hour < 0 || minute < 0 || second < 0)
    return {};
  static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // c_encoding() counts from Sunday as 0, so kDays has to begin with "Sun".
  const unsigned weekday = std::chrono::weekday(std::chrono::sys_days(date)).c_encoding();
  char buffer[64];
  // Hours 0 and 12 both print as 12, told apart by AM and PM. "2021:07:04 15:05:09" becomes "Sun,
  // Jul 04, 2021, 03:05 PM"; the seconds are checked but not shown.
  std::snprintf(buffer, sizeof buffer, "%s, %s %02d, %04d, %02d:%02d %s", kDays[weekday],
                kMonths[size_t(month - 1)], day, year, hour % 12 == 0 ? 12 : hour % 12, minute,
                hour < 12 ? "AM" : "PM");
  return buffer;
}

std::string oZMetadataEXIF::formattedValue(std::string_view key) const {
  const plat::Value* value = storedDictionary().find(std::string(key));
  // A key the photo lacks gives empty text, whereas a value that cannot be formatted gives its raw
  // description.
  if (!value) return {};
  const std::string raw = describe(*value);
  const Entry* entry = entryForKey(key);
  if (!entry) return raw;
  // Looks up by the table's spelling, not the caller's, since that is how the constructor filed
  // the value.
  const auto field = fields_.find(entry->key);
  if (field == fields_.end()) return raw;
  const double held = number(entry->key);
  switch (entry->display) {
    case Display::Raw:
      return raw;
    case Display::SixDecimals:
      return printed("%2.6f", double(float(held)));
    case Display::OneDecimal:
      return printed("%2.1f", double(float(held)));
    case Display::ColorSpace:
      // Only code 1 is named; all others share one text.
      return int(held) == 1 ? "sRGB" : "Unspecified";
    case Display::Components: {
      std::string out;
      // The codes 1, 2, 3, 0 come out as "Y, Cb, Cr, -".
      for (const int code : list(entry->key))
        out += (out.empty() ? "" : ", ") + std::string(componentName(code));
      return out;
    }
    case Display::Date: {
      const std::string date = readableDate(text(entry->key));
      return date.empty() ? raw : date;
    }
    case Display::DottedList:
      return joined(list(entry->key), ".");
    case Display::CommaList:
      return joined(list(entry->key), ", ");
    case Display::Names:
      // A code without a name, such as metering mode 255, falls through to the raw value.
      for (const auto& [code, name] : entry->names)
        if (code == int(held)) return name;
      return raw;
    case Display::Exposure: {
      const float seconds = float(held);
      // Only times under one second are tried as a fraction: 0.5 gives "1/2", while 2 stays raw.
      const std::string fraction = seconds < 1 ? exposureFraction(seconds) : std::string();
      return fraction.empty() ? raw : fraction;
    }
    case Display::Flash:
      return flashText(static_cast<std::int16_t>(held));
  }
  return raw;
}
