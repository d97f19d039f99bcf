/*
 * Converts a shape record between its live fields, a JSON object, a keyed archive and the settings
 * store. Both stored forms are read in the same two steps: KPJSONItemReader tests the entries
 * against ranges, then CheckedFields copies the accepted ones into a fresh record, where a missing
 * key leaves the default. A refused JSON object yields no record, while a refused archive entry
 * yields one marked damaged, which dataFromArchiveItems later drops. The two list functions at the
 * end turn a layer's shapes from one stored form into the other. A new stored field has to be
 * added to the writer, the range rules and the copying step of each form, and to kKeys for the
 * archive.
 */
#include "shapes/KPShapeData.h"

#include <limits>

#include "core/KPFormatUtil.h"
#include "core/KPJSONItemReader.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/ArchiveClassRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"

using plat::Value;
using plat::graphics::Color;

namespace {

// These bounds are applied when a stored record is read; the writers below do not test against
// them.
constexpr double kMaxScale = 1e4;
constexpr double kMaxWidth = 1e4;
constexpr int64_t kMaxShapeID = 65535;
constexpr double kLimit = KPJSONItemReader::kCoordinateLimit;
constexpr int64_t kMinInt32 = std::numeric_limits<int32_t>::min();
constexpr int64_t kMaxInt32 = std::numeric_limits<int32_t>::max();

// Numbers of both stored forms are single precision.
double single(double value) {
  // Rounding a second time changes nothing, so a number that was once read from storage can be
  // written and read again without drifting. The double 0.1 becomes about 0.1000000015.
  return static_cast<double>(static_cast<float>(value));
}

Value floatNumber(double value) {
  return Value(static_cast<float>(value));
}

// The checked entries of one stored object; a missing key keeps the value
// the field has.
class CheckedFields {
 public:
  // Keeps a reference, so the checked value has to outlive this object; both callers hold it in a
  // local declared earlier.
  explicit CheckedFields(const Value& checked) : checked_(checked) {}

  void number(const char* key, double& field) const {
    if (const Value* value = checked_.find(key)) field = single(value->asDouble());
  }
  void integer(const char* key, int32_t& field) const {
    // The narrowing loses nothing because the reader has bounded the entry first: shapeID to
    // 0..65535, vectorID to the int32 range.
    if (const Value* value = checked_.find(key)) field = static_cast<int32_t>(value->asInt());
  }
  void boolean(const char* key, bool& field) const {
    if (const Value* value = checked_.find(key)) field = value->asBool();
  }
  void point(const char* key, plat::Point& field) const {
    if (const Value* value = checked_.find(key)) {
      const plat::Point read = KPFormatUtil::pointFromArray(*value);
      field = {single(read.x), single(read.y)};
    }
  }
  void size(const char* key, plat::Size& field) const {
    if (const Value* value = checked_.find(key)) {
      const plat::Size read = KPFormatUtil::sizeFromArray(*value);
      field = {single(read.width), single(read.height)};
    }
  }
  void color(const char* key, Color& field) const {
    // An array that gives no colour leaves the field as it was, just like a missing key.
    if (const Value* value = checked_.find(key)) field = KPFormatUtil::colorFromArray(*value).value_or(field);
  }
  // Components 0..1 under three keys; alpha 1.
  void color(const char* red, const char* green, const char* blue, Color& field) const {
    number(red, field.red);
    number(green, field.green);
    number(blue, field.blue);
    // Set even when the three keys are absent, so a default colour also comes out with alpha 1.
    // The archive has no key for a colour's alpha; the strength of the shadow is stored apart, as
    // shadowOpacity.
    field.alpha = 1;
  }
  // The two keys are independent: with just the first present, the second field keeps its default.
  void numberPair(const char* x, const char* y, double& fieldX, double& fieldY) const {
    number(x, fieldX);
    number(y, fieldY);
  }

 private:
  const Value& checked_;
};

void encodeFloat(plat::KeyedArchiver& coder, const char* key, double value) {
  coder.encodeDouble(key, single(value));
}

// Alpha is not written, and the three-key color() reader puts 1 in its place.
void encodeColor(plat::KeyedArchiver& coder, const char* red, const char* green, const char* blue,
                 const Color& color) {
  encodeFloat(coder, red, color.red);
  encodeFloat(coder, green, color.green);
  encodeFloat(coder, blue, color.blue);
}

// The archive's keys as decoded, for the checked reader.
Value decodedKeys(plat::KeyedUnarchiver& coder) {
  // Has to name each key that encodeWithCoder writes. A key left out here would never reach the
  // checks, and its field would silently load as the default.
  static constexpr const char* kKeys[] = {"shapeID",       "vectorID",
                                          "centerX",       "centerY",
                                          "sizeX",         "sizeY",
                                          "angle",         "point1X",
                                          "point1Y",       "point2X",
                                          "point2Y",       "zoom",
                                          "zoomOriginal",  "scale",
                                          "shapeRed",      "shapeGreen",
                                          "shapeBlue",     "strokeWidth",
                                          "opacity",       "shadowRed",
                                          "shadowGreen",   "shadowBlue",
                                          "shadowOpacity", "shadowOffsetX",
                                          "shadowOffsetY", "shadowBlurRadius",
                                          "fill",          "symmetry"};
  Value keys = Value::dictionary();
  for (const char* key : kKeys) {
    // Skipped rather than stored as empty, so that the reader sees a missing key and not a wrong
    // one.
    if (!coder.containsKey(key)) continue;
    // An entry that is no plain value (an object, a reference gone wrong)
    // is kept as one the reader refuses.
    keys[key] = coder.decodeValue(key).value_or(Value::dictionary());
  }
  return keys;
}

// One entry out of range refuses the whole record: an opacity of 1.5 gives no value, even if the
// rest is in order. Keys here hold single numbers, unlike the JSON form, where a point or a colour
// is one array.
std::optional<Value> checkedArchiveKeys(const Value& keys) {
  KPJSONItemReader reader(keys);
  reader.integer("shapeID", 0, kMaxShapeID);
  reader.integer("vectorID", kMinInt32, kMaxInt32);
  // These may be negative, being positions, offsets, extents and an angle; the groups below start
  // at 0.
  for (const char* key : {"centerX", "centerY", "sizeX", "sizeY", "angle", "point1X", "point1Y", "point2X",
                          "point2Y", "shadowOffsetX", "shadowOffsetY"})
    reader.number(key, -kLimit, kLimit);
  for (const char* key : {"zoom", "zoomOriginal"}) reader.number(key, 0, kLimit);
  reader.number("scale", 0, kMaxScale);
  for (const char* key : {"strokeWidth", "shadowBlurRadius"}) reader.number(key, 0, kMaxWidth);
  for (const char* key : {"shapeRed", "shapeGreen", "shapeBlue", "opacity", "shadowRed", "shadowGreen",
                          "shadowBlue", "shadowOpacity"})
    reader.number(key, 0, 1);
  reader.boolean("fill");
  reader.boolean("symmetry");
  return reader.take("archived shape");
}

}  // namespace

// Both readers start from a record built here, so these values, too, are what a missing key falls
// back to.
KPShapeData::KPShapeData()
    : KPItemData(
          {.scale = 1, .shadowColor = Color::black(0), .shadowOffset = {0, 0}, .shadowBlurRadius = 0}) {}

// Copies the whole record, including fields that isEqualToShapeData passes over, such as the
// scale.
void KPShapeData::copyFrom(const KPShapeData& other) {
  *this = other;
}

std::shared_ptr<KPShapeData> KPShapeData::duplicate() const {
  auto copy = std::make_shared<KPShapeData>();
  copy->copyFrom(*this);
  return copy;
}

// Compares what defines the shape, with exact equality of the numbers. Scale, original zoom,
// action type and the alpha of both colours are left out, so two records that differ only in scale
// count as equal.
bool KPShapeData::isEqualToShapeData(const KPShapeData& other) const {
  const auto sameRGB = [](const Color& a, const Color& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
  };
  return angle_ == other.angle_ && center_ == other.center_ && fill_ == other.fill_ &&
         opacity_ == other.opacity_ && point1_ == other.point1_ && point2_ == other.point2_ &&
         shadowBlurRadius_ == other.shadowBlurRadius_ && sameRGB(shadowColor_, other.shadowColor_) &&
         shadowOffset_ == other.shadowOffset_ && shadowOpacity_ == other.shadowOpacity_ &&
         shapeToolID_ == other.shapeToolID_ && size_ == other.size_ &&
         sameRGB(strokeColor_, other.strokeColor_) && strokeWidth_ == other.strokeWidth_ &&
         symmetry_ == other.symmetry_ && vectorID_ == other.vectorID_ && zoom_ == other.zoom_;
}

// For tools in the figure range the tool ID decides and vectorID_ follows it, counted from the
// first figure tool: the fourth such tool stored with figure 7 is set to figure 3. Outside the
// range vectorID_ is left alone.
void KPShapeData::keepFigureOfToolID() {
  if (shapeToolID_ < kFirstFigureToolID || shapeToolID_ > kLastFigureToolID) return;
  const int32_t figure = shapeToolID_ - kFirstFigureToolID;
  if (vectorID_ == figure) return;
  plat::logWarning("A stored shape of tool {} names figure {}; it takes figure {}", shapeToolID_, vectorID_,
                   figure);
  vectorID_ = figure;
}

// ---- JSON object

Value KPShapeData::getData() const {
  // The keys centerX and sizeX each hold a pair here, both coordinates in one array, whereas the
  // archive uses the same names for a single number beside centerY and sizeY. The two forms
  // therefore cannot share a reader's rules.
  return Value::dictionary({
      {"angle", floatNumber(angle_)},
      {"centerX", KPFormatUtil::arrayFromPoint(center_)},
      {"fill", fill_},
      {"opacity", floatNumber(opacity_)},
      {"zoomOriginal", floatNumber(originalZoom_)},
      {"point1", KPFormatUtil::arrayFromPoint(point1_)},
      {"point2", KPFormatUtil::arrayFromPoint(point2_)},
      {"shadowBlurRadius", floatNumber(shadowBlurRadius_)},
      {"shadowColor", KPFormatUtil::arrayFromColor(shadowColor_)},
      {"shadowOffset", KPFormatUtil::arrayFromSize(shadowOffset_)},
      {"shadowOpacity", floatNumber(shadowOpacity_)},
      {"shapeID", int64_t{shapeToolID_}},
      {"sizeX", KPFormatUtil::arrayFromSize(size_)},
      {"scale", floatNumber(scale_)},
      {"strokeColor", KPFormatUtil::arrayFromColor(strokeColor_)},
      {"strokeWidth", floatNumber(strokeWidth_)},
      {"symmetry", symmetry_},
      {"vectorID", int64_t{vectorID_}},
      {"zoom", floatNumber(zoom_)},
  });
}

// Either the whole object is taken or nothing changes: a refused entry returns false before any
// field of this record is touched.
bool KPShapeData::updateWithJSONData(const Value& data) {
  KPJSONItemReader reader(data);
  reader.number("angle", -kLimit, kLimit);
  reader.pair("centerX");
  reader.boolean("fill");
  reader.number("opacity", 0, 1);
  reader.number("zoomOriginal", 0, kLimit);
  reader.pair("point1");
  reader.pair("point2");
  reader.number("shadowBlurRadius", 0, kMaxWidth);
  reader.color("shadowColor");
  reader.pair("shadowOffset");
  reader.number("shadowOpacity", 0, 1);
  reader.integer("shapeID", 0, kMaxShapeID);
  reader.pair("sizeX");
  reader.number("scale", 0, kMaxScale);
  reader.color("strokeColor");
  reader.number("strokeWidth", 0, kMaxWidth);
  reader.boolean("symmetry");
  reader.integer("vectorID", kMinInt32, kMaxInt32);
  reader.number("zoom", 0, kLimit);
  const auto checked = reader.take("shape");
  if (!checked) return false;

  // Filled apart from this record, so that a key missing from the data resets its field to the
  // default instead of keeping what the record held before.
  KPShapeData read;
  const CheckedFields fields(*checked);
  fields.number("angle", read.angle_);
  fields.point("centerX", read.center_);
  fields.boolean("fill", read.fill_);
  fields.number("opacity", read.opacity_);
  fields.number("zoomOriginal", read.originalZoom_);
  fields.point("point1", read.point1_);
  fields.point("point2", read.point2_);
  fields.number("shadowBlurRadius", read.shadowBlurRadius_);
  fields.color("shadowColor", read.shadowColor_);
  fields.size("shadowOffset", read.shadowOffset_);
  fields.number("shadowOpacity", read.shadowOpacity_);
  fields.integer("shapeID", read.shapeToolID_);
  fields.size("sizeX", read.size_);
  fields.number("scale", read.scale_);
  fields.color("strokeColor", read.strokeColor_);
  fields.number("strokeWidth", read.strokeWidth_);
  fields.boolean("symmetry", read.symmetry_);
  fields.integer("vectorID", read.vectorID_);
  fields.number("zoom", read.zoom_);
  // Needs both shapeID and vectorID, so it has to follow the copying of the fields.
  read.keepFigureOfToolID();
  // The action type is not part of the JSON object; without this line the assignment below would
  // overwrite it with the fresh record's value.
  read.actionType_ = actionType_;
  *this = read;
  return true;
}

// Returns null when the object is refused, which archiveItemsFromData relies on to skip an entry.
std::shared_ptr<KPShapeData> KPShapeData::fromData(const Value& data) {
  auto shape = std::make_shared<KPShapeData>();
  if (!shape->updateWithJSONData(data)) return nullptr;
  return shape;
}

// ---- keyed archive

void KPShapeData::encodeWithCoder(plat::KeyedArchiver& coder) const {
  // Points, sizes and colours are split into one key per component, each rounded to single
  // precision although stored as a double. The action type and the damaged mark are not written.
  coder.encodeInt("shapeID", shapeToolID_);
  coder.encodeInt("vectorID", vectorID_);
  encodeFloat(coder, "centerX", center_.x);
  encodeFloat(coder, "centerY", center_.y);
  encodeFloat(coder, "sizeX", size_.width);
  encodeFloat(coder, "sizeY", size_.height);
  encodeFloat(coder, "angle", angle_);
  encodeFloat(coder, "point1X", point1_.x);
  encodeFloat(coder, "point1Y", point1_.y);
  encodeFloat(coder, "point2X", point2_.x);
  encodeFloat(coder, "point2Y", point2_.y);
  encodeFloat(coder, "zoom", zoom_);
  encodeFloat(coder, "zoomOriginal", originalZoom_);
  encodeFloat(coder, "scale", scale_);
  encodeColor(coder, "shapeRed", "shapeGreen", "shapeBlue", strokeColor_);
  encodeFloat(coder, "strokeWidth", strokeWidth_);
  encodeFloat(coder, "opacity", opacity_);
  encodeColor(coder, "shadowRed", "shadowGreen", "shadowBlue", shadowColor_);
  encodeFloat(coder, "shadowOpacity", shadowOpacity_);
  encodeFloat(coder, "shadowOffsetX", shadowOffset_.width);
  encodeFloat(coder, "shadowOffsetY", shadowOffset_.height);
  encodeFloat(coder, "shadowBlurRadius", shadowBlurRadius_);
  coder.encodeBool("fill", fill_);
  coder.encodeBool("symmetry", symmetry_);
}

// Returns a record even when the entries are refused, with the damaged mark set and the defaults
// in its fields. Callers have to ask isDamaged() before using it; that way one bad shape need not
// fail the rest of its list.
std::shared_ptr<plat::Archivable> KPShapeData::initWithCoder(plat::KeyedUnarchiver& coder) {
  auto shape = std::make_shared<KPShapeData>();
  const auto checked = checkedArchiveKeys(decodedKeys(coder));
  if (!checked) {
    shape->damaged_ = true;
    return shape;
  }
  const CheckedFields fields(*checked);
  fields.integer("shapeID", shape->shapeToolID_);
  fields.integer("vectorID", shape->vectorID_);
  fields.numberPair("centerX", "centerY", shape->center_.x, shape->center_.y);
  fields.numberPair("sizeX", "sizeY", shape->size_.width, shape->size_.height);
  fields.number("angle", shape->angle_);
  fields.numberPair("point1X", "point1Y", shape->point1_.x, shape->point1_.y);
  fields.numberPair("point2X", "point2Y", shape->point2_.x, shape->point2_.y);
  fields.number("zoom", shape->zoom_);
  fields.number("zoomOriginal", shape->originalZoom_);
  fields.number("scale", shape->scale_);
  fields.color("shapeRed", "shapeGreen", "shapeBlue", shape->strokeColor_);
  fields.number("strokeWidth", shape->strokeWidth_);
  fields.number("opacity", shape->opacity_);
  fields.color("shadowRed", "shadowGreen", "shadowBlue", shape->shadowColor_);
  fields.number("shadowOpacity", shape->shadowOpacity_);
  fields.numberPair("shadowOffsetX", "shadowOffsetY", shape->shadowOffset_.width,
                    shape->shadowOffset_.height);
  fields.number("shadowBlurRadius", shape->shadowBlurRadius_);
  fields.boolean("fill", shape->fill_);
  fields.boolean("symmetry", shape->symmetry_);
  // Comes last for the same reason as in the JSON reader: both IDs must be in place.
  shape->keepFigureOfToolID();
  return shape;
}

// Binds the stored class name to initWithCoder, so it has to run before an archive holding shapes
// is decoded.
void KPShapeData::registerArchiveClass() {
  plat::ArchiveClassRegistry::registerClass(kClassName, &KPShapeData::initWithCoder);
}

// Only a value that is no array gives nothing at all. A refused entry is skipped and the others
// keep their order, so the result may be shorter than the input; an empty list gives an empty
// array.
std::optional<plat::ArchiveItem> KPShapeData::archiveItemsFromData(const Value& items) {
  if (!items.isArray()) {
    plat::logWarning("A layer's shape list to archive is no array; it is left out");
    return std::nullopt;
  }
  plat::ArchiveItem::Array objects;
  for (const Value& item : *items.getArray()) {
    if (auto shape = fromData(item))
      objects.emplace_back(std::shared_ptr<plat::Archivable>(std::move(shape)));
  }
  return plat::ArchiveItem(std::move(objects));
}

// The way back from archive to JSON form, with the same split: no result for something that is no
// array, a shorter list when single shapes are dropped.
std::optional<Value> KPShapeData::dataFromArchiveItems(const plat::ArchiveItem& items) {
  const auto* entries = items.array();
  if (!entries) {
    plat::logWarning("An archived shape list is no array; the layer's shapes are dropped");
    return std::nullopt;
  }
  Value::Array data;
  for (const auto& entry : *entries) {
    // The cast gives null for an object of another class as well as for an entry that holds no
    // object.
    std::shared_ptr<KPShapeData> shape = std::dynamic_pointer_cast<KPShapeData>(entry.object());
    // An entry that is a plain value is tried as the JSON form of a shape. An object of another
    // class is not, and falls through to the warning below.
    if (!shape && !entry.isObject()) {
      const auto plain = entry.toValue();
      if (plain) shape = fromData(*plain);
    }
    if (!shape || shape->isDamaged()) {
      plat::logWarning("An archived shape list holds a damaged shape; that shape is dropped");
      continue;
    }
    // Written out through getData(), so the result carries the JSON keys, whatever form the entry
    // had.
    data.push_back(shape->getData());
  }
  return Value(std::move(data));
}

// ---- parameter store

void KPShapeData::syncAppData(oZFeatureSettingsStore& store) const {
  // Stores the tool and the look of the shape. Position, size, angle, scale, zoom and vectorID_
  // stay with the record, as they belong to one placed shape.
  store.setShapeToolIndex(shapeToolID_);
  store.setShapeStrokeWidth(static_cast<float>(strokeWidth_));
  store.setShapeStrokeColor(strokeColor_);
  store.setShapeOpacity(static_cast<float>(opacity_));
  store.setShapeFill(fill_);
  store.setShapeSymmetry(symmetry_);
  store.setShapeShadowOpacity(shadowOpacity_);
  store.setShapeShadowOffsetX(shadowOffset_.width);
  store.setShapeShadowOffsetY(shadowOffset_.height);
  store.setShapeShadowBlurAmount(shadowBlurRadius_);
  store.setShapeShadowColor(shadowColor_);
}

// Takes over the tool as well as the attributes; the geometry and vectorID_ keep their values.
void KPShapeData::syncFromAppData(const oZFeatureSettingsStore& store) {
  shapeToolID_ = store.shapeToolIndex();
  syncAttributesFromAppData(store);
}

// Leaves the tool alone, so a record can take on the stored look without turning into another kind
// of shape. The list mirrors syncAppData; an attribute added to one has to be added to the other
// to survive the round trip.
void KPShapeData::syncAttributesFromAppData(const oZFeatureSettingsStore& store) {
  strokeWidth_ = store.shapeStrokeWidth();
  strokeColor_ = store.shapeStrokeColor();
  opacity_ = store.shapeOpacity();
  fill_ = store.shapeFill();
  symmetry_ = store.shapeSymmetry();
  shadowOpacity_ = store.shapeShadowOpacity();
  shadowOffset_ = {store.shapeShadowOffsetX(), store.shapeShadowOffsetY()};
  shadowBlurRadius_ = store.shapeShadowBlurAmount();
  shadowColor_ = store.shapeShadowColor();
}
