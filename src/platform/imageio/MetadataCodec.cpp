/*
 * Translates between metadata in image files and the property dictionary, using exiv2. Reading
 * gathers EXIF, IPTC and XMP and passes them to blocksFrom, which walks the tag rules and builds
 * the named blocks. Writing goes the other way: exifFor and iptcFor format each value as the text
 * exiv2 parses, and the public methods pack the result into a whole file, separate items or JPEG
 * markers. An empty text means "do not write this tag" throughout. The public methods hold one
 * mutex for their whole run, because exiv2 keeps global state.
 */
#include "platform/imageio/MetadataCodec.h"

#include "platform/foundation/CheckedCast.h"
#include "platform/foundation/Log.h"
#include "platform/imageio/MetadataTags.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>

namespace plat::imageio {

namespace {

// The mutex is not recursive, so a public method here must not call another one that locks it.
std::mutex& exiv2Mutex() {
  static std::mutex mutex;
  return mutex;
}

void forwardExiv2Message(int, const char* message) {
  logDebug("exiv2: {}", message ? message : "");
}

// Called with exiv2Mutex held.
void initialiseExiv2() {
  // A plain flag is enough because the lock is already held. The XMP parser has to be initialised
  // before other threads could use it.
  static bool initialised = false;
  if (initialised) return;
  initialised = true;
  Exiv2::LogMsg::setHandler(forwardExiv2Message);
  Exiv2::XmpParser::initialize();
}

// ---- reading ----

double rationalToDouble(const Exiv2::Rational& r) {
  // Files do contain rationals such as 0/0 for unknown values; they read as 0 instead of infinity
  // or NaN.
  return r.second == 0 ? 0.0 : static_cast<double>(r.first) / static_cast<double>(r.second);
}

std::string trimmedText(std::string text) {
  while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.pop_back();
  return text;
}

// The tag holds four ASCII digits, two for the major number. "0230" becomes [2, 3] and "0221"
// becomes [2, 2, 1], since a last digit of zero is left out. Anything else gives null.
Value versionFrom(const Exiv2::Exifdatum& datum) {
  if (datum.count() != 4) return {};
  std::string digits;
  for (long i = 0; i < 4; ++i) digits.push_back(static_cast<char>(datum.toLong(i)));
  // Also keeps std::stoi below from throwing on text that is no number.
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return {};
  Value version = Value::array({std::stoi(digits.substr(0, 2)), digits[2] - '0'});
  if (digits[3] != '0') version.push_back(digits[3] - '0');
  return version;
}

// A time of day as EXIF stores it (seconds up to a leap second).
struct ClockTime {
  int hours = 0;
  int minutes = 0;
  double seconds = 0;

  // Used in both directions, so a time refused on reading is refused on writing too. The seconds
  // test is written as a negated range so that NaN fails it as well.
  static std::optional<ClockTime> checked(double hours, double minutes, double seconds) {
    const auto wholeHours = checkedCast<int>(hours);
    const auto wholeMinutes = checkedCast<int>(minutes);
    if (!wholeHours || !wholeMinutes || *wholeHours < 0 || *wholeHours > 23 || *wholeMinutes < 0 ||
        *wholeMinutes > 59 || !(seconds >= 0.0 && seconds < 61.0)) {
      logInfo("EXIF time {}:{}:{} dropped: not a time of day", hours, minutes, seconds);
      return std::nullopt;
    }
    return ClockTime{*wholeHours, *wholeMinutes, seconds};
  }
};

Value timeFrom(const Exiv2::Exifdatum& datum) {
  if (datum.count() != 3) return {};
  const auto time =
      ClockTime::checked(rationalToDouble(datum.toRational(0)), rationalToDouble(datum.toRational(1)),
                         rationalToDouble(datum.toRational(2)));
  if (!time) return {};
  char text[32];
  // Whole seconds are written without a fraction, as "09:05:07"; 7.5 seconds give "09:05:07.50",
  // where the width of 5 keeps the leading zero.
  if (time->seconds == std::floor(time->seconds)) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time->hours, time->minutes,
                  static_cast<int>(time->seconds));
  } else {
    std::snprintf(text, sizeof text, "%02d:%02d:%05.2f", time->hours, time->minutes, time->seconds);
  }
  return Value(std::string(text));
}

// Null means the value is absent or malformed, and addExifBlocks then leaves the key out.
Value readExifDatum(const Exiv2::Exifdatum& datum, TagKind kind) {
  const long count = datum.count();
  if (count <= 0) return {};
  switch (kind) {
    case TagKind::Integer:
      return Value(static_cast<int64_t>(datum.toLong(0)));
    case TagKind::Real:
      return Value(rationalToDouble(datum.toRational(0)));
    case TagKind::Text:
      return Value(trimmedText(datum.toString()));
    case TagKind::IntegerList: {
      Value list = Value::array();
      for (long i = 0; i < count; ++i) list.push_back(static_cast<int64_t>(datum.toLong(i)));
      return list;
    }
    case TagKind::RealList: {
      Value list = Value::array();
      for (long i = 0; i < count; ++i) list.push_back(rationalToDouble(datum.toRational(i)));
      return list;
    }
    case TagKind::Version:
      return versionFrom(datum);
    case TagKind::Coordinate:
      // Degrees, minutes and seconds become one decimal number: 48/1 51/1 2964/100 gives about
      // 48.85823. The hemisphere is not applied here, so the number carries no sign for south or
      // west.
      if (count != 3) return {};
      return Value(rationalToDouble(datum.toRational(0)) + rationalToDouble(datum.toRational(1)) / 60.0 +
                   rationalToDouble(datum.toRational(2)) / 3600.0);
    case TagKind::Time:
      return timeFrom(datum);
  }
  return {};
}

void addExifBlocks(const Exiv2::ExifData& exif, Value& blocks) {
  for (const ExifTagRule& rule : exifTagRules()) {
    // The try is inside the loop so that one unreadable or unknown tag costs only itself.
    try {
      auto found = exif.findKey(Exiv2::ExifKey(std::string(rule.exifKey)));
      if (found == exif.end()) continue;
      Value value = readExifDatum(*found, rule.kind);
      // Indexing creates the block, so it happens only once there is a value to put in it.
      if (!value.isNull()) blocks[rule.block][rule.name] = std::move(value);
    } catch (const std::exception& error) {
      logDebug("EXIF tag {} skipped: {}", rule.exifKey, error.what());
    }
  }
}

// The result points into the rule table; null means the dataset has no place in the dictionary.
const IptcTagRule* iptcRuleFor(const std::string& key) {
  for (const IptcTagRule& rule : iptcTagRules()) {
    if (rule.iptcKey == key) return &rule;
  }
  return nullptr;
}

void addIptcBlock(const Exiv2::IptcData& iptc, Value& blocks) {
  for (const Exiv2::Iptcdatum& datum : iptc) {
    const IptcTagRule* rule = iptcRuleFor(datum.key());
    if (!rule) continue;
    std::string text = trimmedText(datum.toString());
    // exiv2 prints the date with dashes while the dictionary holds it without: "2024-05-17"
    // becomes "20240517". iptcDate reverses this when writing.
    if (rule->name == "DateCreated") std::erase(text, '-');
    Value& block = blocks[kIptcBlock];
    // IPTC repeats a dataset to form a list, so list rules collect every occurrence; for the
    // others the first one wins.
    if (rule->isList) {
      block[rule->name].push_back(std::move(text));
    } else if (!block.contains(rule->name)) {
      block[rule->name] = std::move(text);
    }
  }
}

// The creation date is carried by hand both ways (see addXmpDateCreated).
void addIptcDateFromXmp(const Exiv2::XmpData& xmp, Value& blocks) {
  auto found = xmp.findKey(Exiv2::XmpKey("Xmp.photoshop.DateCreated"));
  if (found == xmp.end() || blocks[kIptcBlock].contains("DateCreated")) return;
  // Cuts off a time of day: "2024-05-17T10:20:00" becomes "20240517". A partial date such as
  // "2024-05" leaves six characters and is dropped below.
  std::string date = found->toString().substr(0, 10);
  std::erase(date, '-');
  if (date.size() == 8) blocks[kIptcBlock]["DateCreated"] = date;
}

Value blocksFrom(const Exiv2::ExifData& exif, const Exiv2::IptcData& iptc, const Exiv2::XmpData& xmp) {
  Value blocks = Value::dictionary();
  addExifBlocks(exif, blocks);
  // IPTC wins when the file has any; XMP is converted only in its absence, so the two are never
  // mixed.
  if (!iptc.empty()) {
    addIptcBlock(iptc, blocks);
  } else if (!xmp.empty()) {
    Exiv2::IptcData fromXmp;
    Exiv2::copyXmpToIptc(xmp, fromXmp);
    addIptcBlock(fromXmp, blocks);
    addIptcDateFromXmp(xmp, blocks);
  }
  return blocks;
}

// ---- writing ----

std::string dropped(std::string_view what, double number) {
  // Returns the empty text that callers take as "no tag", so a value can be logged and dropped in
  // one statement.
  logInfo("EXIF {} {} dropped: out of range", what, number);
  return {};
}

// A finite number, given as one or as text.
std::optional<double> numberIn(const Value& value) {
  std::optional<double> number;
  if (value.isNumber()) {
    number = value.asDouble();
  } else if (const std::string* text = value.getString()) {
    try {
      size_t used = 0;
      number = std::stod(*text, &used);
    } catch (const std::out_of_range&) {
      logInfo("EXIF number \"{}\" dropped: out of range", *text);
    } catch (const std::exception&) {
    }
  }
  // std::stod accepts "inf" and "nan", so text needs this check as much as stored numbers do.
  if (number && !std::isfinite(*number)) {
    dropped("number", *number);
    return std::nullopt;
  }
  return number;
}

// EXIF integers are 16 or 32 bits, signed or not.
constexpr double kLargestExifInteger = 4294967295.0;
// The two limits span the signed and unsigned ranges together; whether a value suits its own tag's
// type is not decided here.
constexpr double kSmallestExifInteger = -2147483648.0;

// Rationals with a denominator up to a million cover what cameras write
// (1/8000 s, 4.2 mm, 1.8 f-stops) exactly.
std::string rationalText(double number) {
  if (!std::isfinite(number) || std::fabs(number) > kLargestExifInteger) return dropped("rational", number);
  int64_t denominator = 1000000;
  // Gives up decimal places until the numerator fits in 31 bits: 3000.5 over a million is too
  // large, over 100000 it is 300050000, which reduces to 6001/2.
  while (denominator > 1 && std::fabs(number) * static_cast<double>(denominator) > 2147483647.0) {
    denominator /= 10;
  }
  auto numerator = static_cast<int64_t>(std::llround(number * static_cast<double>(denominator)));
  // 0.000125 is 125/1000000 and reduces to 1/8000. The divisor is never negative, so the sign
  // stays with the numerator, and zero becomes 0/1.
  const int64_t divisor = std::gcd(numerator, denominator);
  if (divisor > 1) {
    numerator /= divisor;
    denominator /= divisor;
  }
  return std::to_string(numerator) + "/" + std::to_string(denominator);
}

std::string joined(const Value& value, std::string (*format)(const Value&)) {
  std::string text;
  const Value::Array* items = value.getArray();
  // A single value is accepted where a list is expected and is written as a list of one.
  if (!items) return format(value);
  for (const Value& item : *items) {
    const std::string part = format(item);
    // One bad item drops the whole tag, because leaving it out would shift the items after it.
    if (part.empty()) return {};
    if (!text.empty()) text += ' ';
    text += part;
  }
  return text;
}

std::string integerText(const Value& value) {
  const auto number = numberIn(value);
  if (!number) return {};
  const auto whole = checkedCast<int64_t>(*number);
  // A range check on top of the cast, since int64_t holds far more than an EXIF integer.
  if (!whole || *whole < kSmallestExifInteger || *whole > kLargestExifInteger)
    return dropped("integer", *number);
  return std::to_string(*whole);
}

std::string realText(const Value& value) {
  const auto number = numberIn(value);
  return number ? rationalText(*number) : std::string();
}

// The reverse of versionFrom. [2, 3] is formatted as "0230" and then spelled as the character
// codes "48 50 51 48", because exiv2 reads byte values as decimal numbers. Missing parts count as
// 0.
std::string versionText(const Value& value) {
  const Value::Array* parts = value.getArray();
  if (!parts || parts->empty()) return {};
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d%d%d", static_cast<int>((*parts)[0].asInt() % 100),
                parts->size() > 1 ? static_cast<int>((*parts)[1].asInt() % 10) : 0,
                parts->size() > 2 ? static_cast<int>((*parts)[2].asInt() % 10) : 0);
  std::string text;
  for (int i = 0; i < 4; ++i) text += (i ? " " : "") + std::to_string(static_cast<int>(digits[i]));
  return text;
}

std::string coordinateText(const Value& value) {
  const auto number = numberIn(value);
  if (!number) return {};
  // The sign is lost here, so the hemisphere has to come from the separate reference tags.
  const double degrees = std::fabs(*number);
  if (degrees > 180.0) return dropped("coordinate", *number);
  const double whole = std::floor(degrees);
  // 12.5125 splits into 12 degrees, 30 minutes and 45 seconds, giving "12/1 30/1 450000/10000".
  const double minutes = std::floor((degrees - whole) * 60.0);
  const double seconds = (degrees - whole - minutes / 60.0) * 3600.0;
  return std::to_string(static_cast<int64_t>(whole)) + "/1 " + std::to_string(static_cast<int64_t>(minutes)) +
         "/1 " + std::to_string(std::llround(seconds * 10000.0)) + "/10000";
}

// The number at the start of `text`, which then starts after it and the
// separator that follows (if any).
std::optional<double> takeNumber(std::string_view& text, char separator) {
  double number = 0;
  // from_chars ignores the locale, so a point is the decimal separator on each machine. It also
  // takes no leading blanks.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc{} || end == text.data()) return std::nullopt;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  if (!text.empty() && text.front() == separator) text.remove_prefix(1);
  return number;
}

std::string timeText(const Value& value) {
  const std::string* stored = value.getString();
  if (!stored) return {};
  std::string_view text = *stored;
  // Each call consumes its part of the text, so the order matters. "10:20" leaves nothing for the
  // seconds, and the tag is dropped.
  const auto hours = takeNumber(text, ':');
  const auto minutes = takeNumber(text, ':');
  const auto seconds = takeNumber(text, ':');
  if (!hours || !minutes || !seconds) return {};
  const auto time = ClockTime::checked(*hours, *minutes, *seconds);
  if (!time) return {};
  return std::to_string(time->hours) + "/1 " + std::to_string(time->minutes) + "/1 " +
         std::to_string(std::llround(time->seconds * 100.0)) + "/100";
}

std::string exifText(const Value& value, TagKind kind) {
  switch (kind) {
    case TagKind::Integer:
      return integerText(value);
    case TagKind::Real:
      return realText(value);
    case TagKind::Text:
      return value.asString();
    case TagKind::IntegerList:
      return joined(value, integerText);
    case TagKind::RealList:
      return joined(value, realText);
    case TagKind::Version:
      return versionText(value);
    case TagKind::Coordinate:
      return coordinateText(value);
    case TagKind::Time:
      return timeText(value);
  }
  return {};
}

void setExifTag(Exiv2::ExifData& exif, std::string_view exifKey, const std::string& text) {
  Exiv2::ExifKey key{std::string(exifKey)};
  auto value = Exiv2::Value::create(key.defaultTypeId());
  // The text is parsed before the old entry is erased, so a refused value leaves an existing tag
  // as it was.
  if (value->read(text) != 0) {
    logWarning("EXIF tag {} refused the value {}", exifKey, text);
    return;
  }
  // ExifData::add appends without looking for duplicates; removing earlier entries keeps the tag
  // single.
  exif.erase(std::remove_if(exif.begin(), exif.end(),
                            [&](const Exiv2::Exifdatum& datum) { return datum.key() == key.key(); }),
             exif.end());
  // add stores a copy of the value, so the local one can go out of scope.
  exif.add(key, value.get());
}

// The block value for a rule, with the top-level keys that stand in for TIFF tags.
const Value* sourceFor(const Value& properties, const ExifTagRule& rule) {
  // The top-level key wins over the "{TIFF}" copy. ImageSource may have reset only the top-level
  // one, and writing the other would turn the picture again.
  if (rule.block == kTiffBlock && rule.name == "Orientation" && properties.contains(kOrientation)) {
    return properties.find(kOrientation);
  }
  const Value* block = properties.find(rule.block);
  return block && block->isDictionary() ? block->find(rule.name) : nullptr;
}

Exiv2::ExifData exifFor(const Value& properties) {
  Exiv2::ExifData exif;
  for (const ExifTagRule& rule : exifTagRules()) {
    const Value* value = sourceFor(properties, rule);
    // A missing source writes nothing; for a tag without a top-level substitute, that includes a
    // block that is not a dictionary.
    if (!value) continue;
    const std::string text = exifText(*value, rule.kind);
    if (text.empty()) continue;
    try {
      setExifTag(exif, rule.exifKey, text);
    } catch (const std::exception& error) {
      logWarning("EXIF tag {} not written: {}", rule.exifKey, error.what());
    }
  }
  const Value* tiff = properties.find(kTiffBlock);
  const bool hasResolution = tiff && tiff->contains("XResolution");
  // The top-level DPI pair fills in only when the "{TIFF}" block has no XResolution, and only if
  // both values are there. Unit 2 is inches, matching what ImageSource reports; 300 is written as
  // "300/1".
  if (!hasResolution && properties.contains(kDPIWidth) && properties.contains(kDPIHeight)) {
    setExifTag(exif, "Exif.Image.XResolution", realText(properties[kDPIWidth]));
    setExifTag(exif, "Exif.Image.YResolution", realText(properties[kDPIHeight]));
    setExifTag(exif, "Exif.Image.ResolutionUnit", "2");
  }
  const Value* gps = properties.find(kGpsBlock);
  // A GPS directory is expected to state its version, so one is supplied when other GPS values are
  // present without it.
  if (gps && gps->size() > 0 && !gps->contains("GPSVersion"))
    setExifTag(exif, "Exif.GPSInfo.GPSVersionID", "2 2 0 0");
  return exif;
}

// Turns "20240517" into "2024-05-17", the form handed to exiv2. Other text passes unchanged, and
// exiv2 decides whether to refuse it.
std::string iptcDate(std::string text) {
  if (text.size() == 8 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2);
  }
  return text;
}

void addIptcText(Exiv2::IptcData& iptc, const IptcTagRule& rule, const std::string& text) {
  if (text.empty()) return;
  Exiv2::IptcKey key{std::string(rule.iptcKey)};
  // The dataset's own type decides how the text is parsed, so dates are checked as dates and not
  // stored as plain strings.
  auto value = Exiv2::Value::create(Exiv2::IptcDataSets::dataSetType(key.tag(), key.record()));
  const std::string stored = rule.name == "DateCreated" ? iptcDate(text) : text;
  if (value->read(stored) != 0) {
    logWarning("IPTC {} refused the value {}", rule.name, text);
    return;
  }
  iptc.add(key, value.get());
}

Exiv2::IptcData iptcFor(const Value& properties) {
  Exiv2::IptcData iptc;
  const Value* block = properties.find(kIptcBlock);
  if (!block || !block->isDictionary()) return iptc;
  for (const IptcTagRule& rule : iptcTagRules()) {
    const Value* value = block->find(rule.name);
    if (!value) continue;
    if (const Value::Array* items = value->getArray()) {
      for (const Value& item : *items) {
        addIptcText(iptc, rule, item.asString());
        // A rule that takes a single value uses just the first item of an array.
        if (!rule.isList) break;
      }
    } else {
      addIptcText(iptc, rule, value->asString());
    }
  }
  // This escape sequence declares the text as UTF-8. It is added only when something was written,
  // so that an empty result still means there is no IPTC.
  if (!iptc.empty()) iptc["Iptc.Envelope.CharacterSet"] = std::string("\033%G");
  return iptc;
}

// exiv2 leaves the IPTC creation date out of its XMP conversion.
void addXmpDateCreated(const Exiv2::IptcData& iptc, Exiv2::XmpData& xmp) {
  auto found = iptc.findKey(Exiv2::IptcKey("Iptc.Application2.DateCreated"));
  if (found != iptc.end()) xmp["Xmp.photoshop.DateCreated"] = found->toString();
}

std::vector<uint8_t> bytesOf(Exiv2::BasicIo& io) {
  // Writing leaves the position elsewhere in the stream, and the whole file is wanted.
  io.seek(0, Exiv2::BasicIo::beg);
  Exiv2::DataBuf buffer = io.read(static_cast<long>(io.size()));
  return {buffer.pData_, buffer.pData_ + buffer.size_};
}

}  // namespace

std::optional<MetadataCodec::FileFacts> MetadataCodec::readFile(std::span<const uint8_t> data) {
  std::lock_guard lock(exiv2Mutex());
  initialiseExiv2();
  try {
    // open throws for data it does not recognise, which the catch below turns into an empty
    // result.
    auto image = Exiv2::ImageFactory::open(data.data(), static_cast<long>(data.size()));
    if (!image.get()) return std::nullopt;
    image->readMetadata();
    FileFacts facts;
    facts.pixelWidth = image->pixelWidth();
    facts.pixelHeight = image->pixelHeight();
    facts.blocks = blocksFrom(image->exifData(), image->iptcData(), image->xmpData());
    return facts;
  } catch (const std::exception& error) {
    logWarning("Image metadata cannot be read: {}", error.what());
    return std::nullopt;
  }
}

// For containers whose metadata is taken out as separate items. What was decoded before a fault is
// still used, so the result may be partial but is always a dictionary.
Value MetadataCodec::blocksFromItems(const EmbeddedMetadata& items) {
  std::lock_guard lock(exiv2Mutex());
  initialiseExiv2();
  Exiv2::ExifData exif;
  Exiv2::XmpData xmp;
  try {
    if (!items.exifTiff.empty()) {
      Exiv2::ExifParser::decode(exif, items.exifTiff.data(), static_cast<uint32_t>(items.exifTiff.size()));
    }
    if (!items.xmpPacket.empty()) {
      const std::string packet(items.xmpPacket.begin(), items.xmpPacket.end());
      if (Exiv2::XmpParser::decode(xmp, packet) != 0) xmp.clear();
    }
  } catch (const std::exception& error) {
    logWarning("Embedded image metadata cannot be read: {}", error.what());
  }
  // The empty IPTC argument makes blocksFrom take its IPTC values from the XMP packet.
  return blocksFrom(exif, Exiv2::IptcData(), xmp);
}

std::optional<std::vector<uint8_t>> MetadataCodec::writeIntoFile(std::span<const uint8_t> data,
                                                                 const Value& properties) {
  std::lock_guard lock(exiv2Mutex());
  initialiseExiv2();
  try {
    auto image = Exiv2::ImageFactory::open(data.data(), static_cast<long>(data.size()));
    if (!image.get()) return std::nullopt;
    // Both calls replace what the file held of that kind, even with an empty set; its XMP is not
    // set here.
    image->setExifData(exifFor(properties));
    image->setIptcData(iptcFor(properties));
    image->writeMetadata();
    return bytesOf(image->io());
  } catch (const std::exception& error) {
    logError("Unexpected error : image metadata cannot be written: {}", error.what());
    return std::nullopt;
  }
}

bool MetadataCodec::carriesAny(const Value& properties) {
  std::lock_guard lock(exiv2Mutex());
  initialiseExiv2();
  try {
    // Runs the real conversion, so values that would be dropped on writing do not count as
    // metadata.
    return !exifFor(properties).empty() || !iptcFor(properties).empty();
  } catch (const std::exception& error) {
    // The writer meets the same fault and reports it.
    logWarning("Image metadata cannot be prepared: {}", error.what());
    return true;
  }
}

// EXIF goes out as a bare TIFF structure and IPTC is converted to XMP. An item left empty means
// there is nothing of that kind, or that it could not be encoded.
EmbeddedMetadata MetadataCodec::itemsFor(const Value& properties) {
  std::lock_guard lock(exiv2Mutex());
  initialiseExiv2();
  EmbeddedMetadata items;
  try {
    const Exiv2::ExifData exif = exifFor(properties);
    if (!exif.empty()) {
      Exiv2::Blob blob;
      Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
      items.exifTiff.assign(blob.begin(), blob.end());
    }
    const Exiv2::IptcData iptc = iptcFor(properties);
    if (!iptc.empty()) {
      Exiv2::XmpData xmp;
      Exiv2::copyIptcToXmp(iptc, xmp);
      addXmpDateCreated(iptc, xmp);
      std::string packet;
      if (Exiv2::XmpParser::encode(packet, xmp) == 0) items.xmpPacket.assign(packet.begin(), packet.end());
    }
  } catch (const std::exception& error) {
    logError("Unexpected error : image metadata cannot be encoded: {}", error.what());
  }
  return items;
}

// Builds the APP1 and APP13 payloads that JpegEncoder writes; a payload left empty is skipped
// there. An empty result means that encoding failed or that a payload does not fit in one marker.
std::optional<MetadataCodec::JpegMarkers> MetadataCodec::jpegMarkersFor(const Value& properties) {
  // A marker's payload: at most 65535 bytes less the 2 of its length field.
  constexpr size_t kMaxPayload = 65533;
  std::lock_guard lock(exiv2Mutex());
  initialiseExiv2();
  JpegMarkers markers;
  try {
    const Exiv2::ExifData exif = exifFor(properties);
    if (!exif.empty()) {
      Exiv2::Blob blob;
      Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
      static constexpr uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
      // The identifier belongs to the payload, so its 6 bytes count towards the size limit.
      markers.app1.assign(std::begin(kExifHeader), std::end(kExifHeader));
      markers.app1.insert(markers.app1.end(), blob.begin(), blob.end());
    }
    const Exiv2::IptcData iptc = iptcFor(properties);
    if (!iptc.empty()) {
      // With no existing resources to merge into, this yields a fresh Photoshop resource block
      // holding just the IPTC data.
      const Exiv2::DataBuf resources = Exiv2::Photoshop::setIptcIrb(nullptr, 0, iptc);
      static constexpr char kPhotoshopHeader[] = "Photoshop 3.0";  // with its terminating zero
      markers.app13.assign(kPhotoshopHeader, kPhotoshopHeader + sizeof kPhotoshopHeader);
      markers.app13.insert(markers.app13.end(), resources.pData_, resources.pData_ + resources.size_);
    }
  } catch (const std::exception& error) {
    logError("Unexpected error : image metadata cannot be encoded: {}", error.what());
    return std::nullopt;
  }
  // Nothing is split or cut to fit: one payload over the limit gives up both, and the caller has
  // to write the metadata another way.
  if (markers.app1.size() > kMaxPayload || markers.app13.size() > kMaxPayload) return std::nullopt;
  return markers;
}

}  // namespace plat::imageio
