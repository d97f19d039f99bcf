/*
 * Converts a text item between its in-memory object, its JSON dictionary, its keyed archive form
 * and the text tool's parameter store. Lists from a project or an archive pass entry by entry
 * through a temporary object and come out as complete JSON dictionaries, and one bad entry drops
 * the whole list. The JSON path validates first and changes the object in a single move at the
 * end; the archive path builds the object regardless and marks it damaged, which the list reader
 * then checks. Key names are spelled out separately in each writer and reader, so the two sides
 * must be changed together.
 */
#include "text/KPTextData.h"

#include <cmath>
#include <limits>

#include "core/KPFormatUtil.h"
#include "core/KPJSONItemReader.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/ArchiveClassRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NonLossyASCII.h"

using plat::Value;
using plat::graphics::Color;

namespace {

// For JSON this limit counts the bytes of the escaped ASCII form, before decoding; for an archive
// it counts the bytes of the string as stored.
constexpr std::size_t kMaxTextBytes = 64 * 1024;
constexpr std::size_t kMaxFontNameBytes = 256;
constexpr std::size_t kMaxAlignmentBytes = 16;
// The scale and width limits apply to JSON input. The archive reader asks only for finite numbers.
constexpr double kMaxScale = 1e4;
constexpr double kMaxWidth = 1e4;
constexpr double kLimit = KPJSONItemReader::kCoordinateLimit;

// Numbers of both stored forms are single precision.
Value floatNumber(double value) {
  // Rounding here means that 0.3 is written as about 0.3000000119, so a value read back may differ
  // slightly from the double that was set.
  return Value(static_cast<float>(value));
}

// Values other than 0 and 2 are named "center", so an archived alignment of 7 becomes "center" in
// JSON and reads back as 1.
const char* alignmentName(int64_t alignment) {
  if (alignment == 0) return "left";
  if (alignment == 2) return "right";
  return "center";
}

// An unknown name is not refused: "justify", for example, gives 1, the centred alignment.
int64_t alignmentFromName(const std::string& name) {
  if (name == "left") return 0;
  if (name == "right") return 2;
  return 1;
}

// The fallback is an empty string, so the rest of the item is still written.
std::string asciiForm(const std::string& text) {
  // Text set from outside that is not UTF-8 cannot be written in the form.
  return plat::encodeNonLossyASCII(text).value_or(std::string());
}

// Reads the keys of one archived text, remembering the first one that is
// damaged. A missing key reads 0 (or no string), as in the stored form.
class ArchivedKeys {
 public:
  explicit ArchivedKeys(plat::KeyedUnarchiver& coder) : coder_(coder) {}

  // Absence is not damage; a key is damaged when it is present but does not decode, is no number
  // or is not finite. The type is tested before asDouble() is called, and the 0 returned for
  // damage lets the caller go on reading the remaining keys.
  double number(const char* key) {
    if (!coder_.containsKey(key)) return 0;
    const auto value = coder_.decodeValue(key);
    if (!value || !(value->isInteger() || value->isReal()) || !std::isfinite(value->asDouble())) {
      damage(key);
      return 0;
    }
    return value->asDouble();
  }

  // The range is tested before the cast, because converting a double outside the target type's
  // range is undefined. A fraction is damage too: 1.5 truncates to 1 and differs. The range should
  // contain 0, since a missing key arrives here as 0.
  int64_t integer(const char* key, int64_t min, int64_t max) {
    const double value = number(key);
    if (value < double(min) || value > double(max) || std::trunc(value) != value) {
      damage(key);
      return 0;
    }
    return static_cast<int64_t>(value);
  }

  // A string over the limit counts as damaged instead of being cut, and its size is checked before
  // it is copied.
  std::string string(const char* key, std::size_t maxBytes) {
    if (!coder_.containsKey(key)) return {};
    const auto value = coder_.decodeValue(key);
    if (!value || !value->isString() || value->getString()->size() > maxBytes) {
      damage(key);
      return {};
    }
    return *value->getString();
  }

  // Alpha comes in as a value and not as a key because the outline's may be taken from another
  // colour. The braces evaluate left to right, so red is reported before green and blue.
  Color color(const char* red, const char* green, const char* blue, double alpha) {
    return {number(red), number(green), number(blue), alpha};
  }

  // Null as long as no key was damaged.
  const char* damagedKey() const { return damaged_; }

 private:
  // Keeps the pointer and not a copy, so the key must outlive this object; the string literals
  // passed in this file do.
  void damage(const char* key) {
    if (!damaged_) damaged_ = key;
  }

  plat::KeyedUnarchiver& coder_;
  const char* damaged_ = nullptr;
};

// Narrows and widens again, so the archive gets a double that holds only float precision, in step
// with the JSON numbers.
void encodeFloat(plat::KeyedArchiver& coder, const char* key, double value) {
  coder.encodeDouble(key, static_cast<double>(static_cast<float>(value)));
}

// A null alpha key leaves the alpha out of the archive.
void encodeColor(plat::KeyedArchiver& coder, const char* red, const char* green, const char* blue,
                 const char* alpha, const Color& color) {
  encodeFloat(coder, red, color.red);
  encodeFloat(coder, green, color.green);
  encodeFloat(coder, blue, color.blue);
  if (alpha) encodeFloat(coder, alpha, color.alpha);
}

}  // namespace

// The readers below start from these values too, so a JSON object without "text" shows the prompt.
// In the shadow offset 0.5 means no shift, so 0.57 casts the shadow slightly right and down. The
// offsets are float literals and therefore survive the rounding of the stored forms unchanged.
KPTextData::KPTextData()
    : KPItemData({.scale = 0.5,
                  .shadowColor = Color::black(),
                  .shadowOffset = {0.57f, 0.57f},
                  .shadowBlurRadius = 0.5}),
      text_(L("Double tap to edit")) {}

// Assigns the whole object, so a new field is carried along without a change here, unlike in
// isEqual().
void KPTextData::copyFrom(const KPTextData& other) {
  *this = other;
}

// The copy shares no state with this object through its own fields; the drawing relies on that
// when it adjusts spacing and curvature on a duplicate.
std::shared_ptr<KPTextData> KPTextData::duplicate() const {
  auto copy = std::make_shared<KPTextData>();
  copy->copyFrom(*this);
  return copy;
}

// A new field has to be added to this list by hand. The damaged mark is not compared. Because
// nothing is rounded, a text with spaceY 0.3 differs from its own copy read back from JSON, where
// spaceY is about 0.3000000119.
bool KPTextData::isEqual(const KPTextData& other) const {
  return scale_ == other.scale_ && center_.x == other.center_.x && center_.y == other.center_.y &&
         angle_ == other.angle_ && alpha_ == other.alpha_ && text_ == other.text_ &&
         fontName_ == other.fontName_ && textColor_ == other.textColor_ &&
         textTextureIndex_ == other.textTextureIndex_ && shadowColor_ == other.shadowColor_ &&
         shadowOpacity_ == other.shadowOpacity_ && shadowOffset_.width == other.shadowOffset_.width &&
         shadowOffset_.height == other.shadowOffset_.height && shadowBlurRadius_ == other.shadowBlurRadius_ &&
         alignment_ == other.alignment_ && spaceX_ == other.spaceX_ && spaceY_ == other.spaceY_ &&
         curvature_ == other.curvature_ && outlineWidth_ == other.outlineWidth_ &&
         outlineColor_ == other.outlineColor_;
}

// The comparison is strict, so 0.01 itself is still straight. Line joining, box size and drawing
// all ask this method, which keeps them agreed on whether there is an arc.
bool KPTextData::isCurvedText() const {
  return std::fabs(curvature_) > 0.01;
}

// ---- JSON object

Value KPTextData::getData() const {
  // Values go out as they were set, without a range check: an alpha of 1.5 is written, but
  // updateWithJSONData() refuses it. Some keys differ from the archive's, such as "shadowBlur"
  // here and "shadowBlurRadius" there.
  return Value::dictionary({
      {"text", asciiForm(text_)},
      {"font", asciiForm(fontName_)},
      {"scale", floatNumber(scale_)},
      {"center", KPFormatUtil::arrayFromPoint(center_)},
      {"angle", floatNumber(angle_)},
      {"alpha", floatNumber(alpha_)},
      {"textColor", KPFormatUtil::arrayFromColor(textColor_)},
      {"textureIndex", textTextureIndex_},
      {"alignment", alignmentName(alignment_)},
      {"spaceX", floatNumber(spaceX_)},
      {"spaceY", floatNumber(spaceY_)},
      {"shadowColor", KPFormatUtil::arrayFromColor(shadowColor_)},
      {"shadowOpacity", floatNumber(shadowOpacity_)},
      {"shadowOffset", KPFormatUtil::arrayFromSize(shadowOffset_)},
      {"shadowBlur", floatNumber(shadowBlurRadius_)},
      {"curvature", floatNumber(curvature_)},
      {"outlineWidth", floatNumber(outlineWidth_)},
      {"outlineColor", KPFormatUtil::arrayFromColor(outlineColor_)},
  });
}

// Works in three stages: the reader learns the keys with their types and ranges, the strings are
// decoded, and then a copy is filled and moved in. On an object already in use, a missing key
// keeps that object's present value, not the constructor's default.
bool KPTextData::updateWithJSONData(const Value& data) {
  KPJSONItemReader reader(data);
  reader.string("text", kMaxTextBytes);
  reader.string("font", kMaxFontNameBytes);
  reader.number("scale", 0, kMaxScale);
  reader.pair("center");
  reader.number("angle", -kLimit, kLimit);
  reader.number("alpha", 0, 1);
  reader.color("textColor");
  reader.integer("textureIndex", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  reader.string("alignment", kMaxAlignmentBytes);
  reader.number("spaceX", -kLimit, kLimit);
  reader.number("spaceY", -kLimit, kLimit);
  reader.color("shadowColor");
  reader.number("shadowOpacity", 0, 1);
  reader.pair("shadowOffset");
  reader.number("shadowBlur", 0, kMaxWidth);
  reader.number("curvature", -kLimit, kLimit);
  reader.number("outlineWidth", -kMaxWidth, kMaxWidth);
  reader.color("outlineColor");
  // The code below dereferences getString() and narrows numbers without further tests, so it
  // depends on this check having passed.
  const auto checked = reader.take("text");
  if (!checked) return false;

  std::optional<std::string> text;
  std::optional<std::string> font;
  if (const Value* value = checked->find("text")) text = plat::decodeNonLossyASCII(*value->getString());
  if (const Value* value = checked->find("font")) font = plat::decodeNonLossyASCII(*value->getString());
  // An empty optional alone is ambiguous: the key may be absent, which is fine, or present and
  // undecodable, which refuses the item.
  if ((checked->contains("text") && !text) || (checked->contains("font") && !font)) {
    plat::logWarning("Dropping a text item: its text or font name does not decode");
    return false;
  }

  // Starting from this object is what preserves the values of absent keys.
  KPTextData read(*this);
  if (text) read.text_ = std::move(*text);
  if (font) read.fontName_ = std::move(*font);
  // Casts to the field's own type, because outlineWidth_ is a float while the other fields passed
  // here are doubles.
  const auto number = [&checked](const char* key, auto& field) {
    if (const Value* value = checked->find(key))
      field = static_cast<std::remove_reference_t<decltype(field)>>(value->asDouble());
  };
  // An array that gives no colour leaves the field as it was.
  const auto color = [&checked](const char* key, Color& field) {
    if (const Value* value = checked->find(key)) field = KPFormatUtil::colorFromArray(*value).value_or(field);
  };
  number("scale", read.scale_);
  if (const Value* value = checked->find("center")) read.center_ = KPFormatUtil::pointFromArray(*value);
  number("angle", read.angle_);
  number("alpha", read.alpha_);
  color("textColor", read.textColor_);
  // The reader has limited the number to the 32-bit range, so the cast loses nothing.
  if (const Value* value = checked->find("textureIndex")) read.textTextureIndex_ = int32_t(value->asInt());
  if (const Value* value = checked->find("alignment"))
    read.alignment_ = alignmentFromName(*value->getString());
  number("spaceX", read.spaceX_);
  number("spaceY", read.spaceY_);
  color("shadowColor", read.shadowColor_);
  number("shadowOpacity", read.shadowOpacity_);
  if (const Value* value = checked->find("shadowOffset"))
    read.shadowOffset_ = KPFormatUtil::sizeFromArray(*value);
  number("shadowBlur", read.shadowBlurRadius_);
  number("curvature", read.curvature_);
  number("outlineWidth", read.outlineWidth_);
  color("outlineColor", read.outlineColor_);
  *this = std::move(read);
  return true;
}

std::shared_ptr<KPTextData> KPTextData::fromData(const Value& data) {
  auto text = std::make_shared<KPTextData>();
  if (!text->updateWithJSONData(data)) return nullptr;
  return text;
}

// The round trip through an object completes each entry: one that held just "text" comes out with
// all 18 keys. An empty array gives an empty array, which is distinct from the nothing returned
// for bad input.
std::optional<Value> KPTextData::dataFromJSONItems(const Value& objects) {
  if (!objects.isArray()) {
    plat::logWarning("Dropping the texts of a project layer: not an array");
    return std::nullopt;
  }
  Value::Array items;
  for (const Value& object : *objects.getArray()) {
    const auto text = fromData(object);
    if (!text) {
      plat::logWarning("Dropping the texts of a project layer: one of them is damaged");
      return std::nullopt;
    }
    items.push_back(text->getData());
  }
  return Value(std::move(items));
}

// ---- keyed archive

void KPTextData::encodeWithCoder(plat::KeyedArchiver& coder) const {
  encodeFloat(coder, "scale", scale_);
  // This spelling is part of the stored form. Changing it on one side only would make the centre
  // read as 0.
  encodeFloat(coder, "ceneterX", center_.x);
  encodeFloat(coder, "ceneterY", center_.y);
  encodeFloat(coder, "angle", angle_);
  encodeFloat(coder, "alpha", alpha_);
  // The archive takes the string as it is, while JSON gets the escaped form.
  coder.encodeString("text", text_);
  coder.encodeString("font", fontName_);
  encodeColor(coder, "textRed", "textGreen", "textBlue", "textAlpha", textColor_);
  coder.encodeInt("textureIndex", textTextureIndex_);
  encodeColor(coder, "shadowRed", "shadowGreen", "shadowBlue", "shadowAlpha", shadowColor_);
  encodeFloat(coder, "shadowOpacity", shadowOpacity_);
  encodeFloat(coder, "shadowOffsetX", shadowOffset_.width);
  encodeFloat(coder, "shadowOffsetY", shadowOffset_.height);
  encodeFloat(coder, "shadowBlurRadius", shadowBlurRadius_);
  // Stored as the number itself and not as the name JSON uses.
  coder.encodeInt("alignment", alignment_);
  encodeFloat(coder, "spaceX", spaceX_);
  encodeFloat(coder, "spaceY", spaceY_);
  encodeFloat(coder, "curvature", curvature_);
  encodeFloat(coder, "outlineWidth", outlineWidth_);
  encodeColor(coder, "outlineColorRed", "outlineColorGreen", "outlineColorBlue", "outlineColorAlpha",
              outlineColor_);
}

// Does not return null for bad keys. Since missing keys read 0 or empty, they replace the
// constructor's defaults: without "font" the name is empty, and without "textureIndex" the index
// is 0, the first tile, where a new text has -1.
std::shared_ptr<plat::Archivable> KPTextData::initWithCoder(plat::KeyedUnarchiver& coder) {
  ArchivedKeys keys(coder);
  auto text = std::make_shared<KPTextData>();
  text->scale_ = keys.number("scale");
  text->center_ = {keys.number("ceneterX"), keys.number("ceneterY")};
  text->angle_ = keys.number("angle");
  text->alpha_ = keys.number("alpha");
  text->text_ = keys.string("text", kMaxTextBytes);
  text->fontName_ = keys.string("font", kMaxFontNameBytes);
  text->textColor_ = keys.color("textRed", "textGreen", "textBlue", keys.number("textAlpha"));
  text->textTextureIndex_ = static_cast<int32_t>(
      keys.integer("textureIndex", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  // Read ahead of the colour because the outline may need the same alpha further down: with a
  // shadowAlpha of 0.4 and no outline key, the outline gets 0.4 as well.
  const double shadowAlpha = keys.number("shadowAlpha");
  text->shadowColor_ = keys.color("shadowRed", "shadowGreen", "shadowBlue", shadowAlpha);
  text->shadowOpacity_ = keys.number("shadowOpacity");
  text->shadowOffset_ = {keys.number("shadowOffsetX"), keys.number("shadowOffsetY")};
  text->shadowBlurRadius_ = keys.number("shadowBlurRadius");
  text->alignment_ =
      keys.integer("alignment", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  text->spaceX_ = keys.number("spaceX");
  text->spaceY_ = keys.number("spaceY");
  text->curvature_ = keys.number("curvature");
  text->outlineWidth_ = static_cast<float>(keys.number("outlineWidth"));
  // Archives of older writers keep no outline alpha; theirs is the shadow's.
  const double outlineAlpha =
      coder.containsKey("outlineColorAlpha") ? keys.number("outlineColorAlpha") : shadowAlpha;
  text->outlineColor_ = keys.color("outlineColorRed", "outlineColorGreen", "outlineColorBlue", outlineAlpha);
  // Checked after the last key is read, so a damaged archive logs one message, naming the first
  // bad key.
  if (keys.damagedKey()) {
    plat::logWarning("An archived text's key \"{}\" is damaged", keys.damagedKey());
    text->damaged_ = true;
  }
  return text;
}

// Must run before an archive holding such texts is decoded. The name is the constant that
// className() returns, so writer and reader stay matched.
void KPTextData::registerArchiveClass() {
  plat::ArchiveClassRegistry::registerClass(kClassName, &KPTextData::initWithCoder);
}

// Counterpart of dataFromArchiveItems(). Each entry is validated by fromData(), so a damaged item
// is not archived.
std::optional<plat::ArchiveItem> KPTextData::archiveItemsFromData(const Value& items) {
  if (!items.isArray()) {
    plat::logWarning("A layer's text list to archive is no array; it is left out");
    return std::nullopt;
  }
  plat::ArchiveItem::Array objects;
  for (const Value& item : *items.getArray()) {
    auto text = fromData(item);
    if (!text) {
      plat::logWarning("A layer's text list holds a damaged item; the list is left out of the archive");
      return std::nullopt;
    }
    objects.emplace_back(std::shared_ptr<plat::Archivable>(std::move(text)));
  }
  return plat::ArchiveItem(std::move(objects));
}

std::optional<Value> KPTextData::dataFromArchiveItems(const plat::ArchiveItem& items) {
  const auto* entries = items.array();
  if (!entries) {
    plat::logWarning("An archived text list is no array; the layer's texts are dropped");
    return std::nullopt;
  }
  Value::Array data;
  for (const auto& entry : *entries) {
    // The cast gives null both for an object of another class and for an entry that is no object;
    // the next test tells them apart, and only the latter is tried as a plain dictionary.
    std::shared_ptr<KPTextData> text = std::dynamic_pointer_cast<KPTextData>(entry.object());
    if (!text && !entry.isObject()) {
      const auto plain = entry.toValue();
      if (plain) text = fromData(*plain);
    }
    // This is where the mark set by initWithCoder() takes effect.
    if (!text || text->isDamaged()) {
      plat::logWarning("An archived text list holds a damaged item; the layer's texts are dropped");
      return std::nullopt;
    }
    data.push_back(text->getData());
  }
  return Value(std::move(data));
}

// ---- parameter store

void KPTextData::syncAppData(oZFeatureSettingsStore& store) const {
  // The casts narrow some doubles to float, so a text sent to the store and read back need not be
  // equal to the original. Each value set here has its getter in syncFromAppData() or
  // syncAttributesFromAppData(), and a new field needs both.
  store.setTextToolTextScale(scale_);
  store.setTextToolTextCenterX(center_.x);
  store.setTextToolTextCenterY(center_.y);
  store.setTextToolTextAngle(angle_);
  store.setTextToolTextOpacity(alpha_);
  store.setTextToolText(text_);
  store.setTextToolFont(fontName_);
  store.setTextToolColor(textColor_);
  store.setTextTileTextureIndex(textTextureIndex_);
  store.setTextToolShadowColor(shadowColor_);
  store.setTextToolShadowOpacity(static_cast<float>(shadowOpacity_));
  store.setTextToolShadowOffsetX(static_cast<float>(shadowOffset_.width));
  store.setTextToolShadowOffsetY(static_cast<float>(shadowOffset_.height));
  store.setTextToolShadowBlurAmount(static_cast<float>(shadowBlurRadius_));
  store.setTextToolTextAlignment(alignment_);
  store.setTextToolSpacingX(static_cast<float>(spaceX_));
  store.setTextToolSpacingY(static_cast<float>(spaceY_));
  store.setTextToolCurvature(static_cast<float>(curvature_));
  store.setTextToolOutlineWidth(outlineWidth_);
  store.setTextToolOutlineColor(outlineColor_);
}

// Takes the placement and the string itself and leaves the style to the method below, so a new
// style field belongs there.
void KPTextData::syncFromAppData(const oZFeatureSettingsStore& store) {
  scale_ = store.textToolTextScale();
  center_ = {store.textToolTextCenterX(), store.textToolTextCenterY()};
  angle_ = store.textToolTextAngle();
  text_ = store.textToolText();
  syncAttributesFromAppData(store);
}

void KPTextData::syncAttributesFromAppData(const oZFeatureSettingsStore& store) {
  alpha_ = store.textToolTextOpacity();
  fontName_ = store.textToolFont();
  textColor_ = store.textToolColor();
  textTextureIndex_ = store.textTileTextureIndex();
  shadowColor_ = store.textToolShadowColor();
  shadowOpacity_ = store.textToolShadowOpacity();
  shadowOffset_ = {store.textToolShadowOffsetX(), store.textToolShadowOffsetY()};
  shadowBlurRadius_ = store.textToolShadowBlurAmount();
  alignment_ = store.textToolTextAlignment();
  spaceX_ = store.textToolSpacingX();
  spaceY_ = store.textToolSpacingY();
  curvature_ = store.textToolCurvature();
  outlineWidth_ = store.textToolOutlineWidth();
  outlineColor_ = store.textToolOutlineColor();
}

// Leaves out the placement, alignment, spacing, curvature and outline, and of the shadow logs just
// the colour.
void KPTextData::print() const {
  const std::string rule(51, '-');
  plat::logInfo("{}", rule);
  plat::logInfo("Text = {}", text_);
  plat::logInfo("Font = {}", fontName_);
  plat::logInfo("Alpha = {:f}", alpha_);
  plat::logInfo("Text Color = [{:f}, {:f}, {:f}, {:f}]", textColor_.red, textColor_.green, textColor_.blue,
                textColor_.alpha);
  plat::logInfo("Texture index = {}", textTextureIndex_);
  plat::logInfo("Shadow Color = [{:f}, {:f}, {:f}, {:f}]", shadowColor_.red, shadowColor_.green,
                shadowColor_.blue, shadowColor_.alpha);
  plat::logInfo("{}", rule);
}
