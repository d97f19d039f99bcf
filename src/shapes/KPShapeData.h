#pragma once

// One shape kept on a layer until it is merged into the pixels: a line, an
// arrow, a curved arrow, a box shape or a stock figure, with its place on
// the layer and its style. A layer holds its shapes, in drawing order, under
// the attribute "shapeData" as their JSON objects (getData()); they become
// KPShapeData objects where they are read, drawn or stored in a keyed
// archive.
//
// Stored forms, shared with other installations:
// - keyed archive (class "KPShapeData"): "shapeID" and "vectorID" 32-bit
//   integers, "fill" and "symmetry" booleans, every other number a 32-bit
//   float; colours as their red, green and blue (alpha 1 when read back);
// - JSON object: the same fields, colours as [r, g, b, a] integers 0..255,
//   points and sizes as [x, y] pairs, the centre under "centerX" and the
//   size under "sizeX".
// Both readers take outside input: a present key of the wrong type, out of
// its range or not finite refuses the object (logged; the caller drops it
// and keeps the layer's other shapes). A missing key takes the value of a
// new object, so that a sparse object still draws. A stock figure whose
// "vectorID" disagrees with its "shapeID" takes the figure of its "shapeID".
//
// Drawing: each shape is drawn by the painter of its tool ID
// (KPShapePainter). A layer's shapes are drawn into a layer-sized overlay
// laid over the layer's colour by its coverage, the layer's alpha untouched
// (KPShapeDataLayers.cpp).
//
// Main thread only, like everything that draws.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "document/KPItemData.h"
#include "document/oZBlendInfo.h"
#include "platform/foundation/ArchiveItem.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Forward.h"
#include "platform/graphics/Geometry.h"

class KPLayer;
class oZFeatureSettingsStore;

namespace plat {
class KeyedArchiver;
class KeyedUnarchiver;
}  // namespace plat

class KPShapeData : public KPItemData {
 public:
  static constexpr const char* kClassName = "KPShapeData";
  // Tool IDs: 0 line, 1 arrow, 2 curved arrow, 3 circle, 4 ellipse,
  // 5 square, 6 rectangle, 7..60 the stock figures (vector ID = tool ID - 7).
  static constexpr int32_t kLineToolID = 0;
  static constexpr int32_t kArrowToolID = 1;
  static constexpr int32_t kFirstFigureToolID = 7;
  static constexpr int32_t kLastFigureToolID = 60;

  // The defaults of a new shape: stock figure 1.
  KPShapeData();
  // Every field, the in-memory action type and original zoom included.
  void copyFrom(const KPShapeData& other);
  std::shared_ptr<KPShapeData> duplicate() const;
  // Everything the user sees compared exactly: not `scale`,
  // `originalZoom`, `actionType` nor the colours' alphas.
  bool isEqualToShapeData(const KPShapeData& other) const;
  // Content equality is asked only through isEqualToShapeData().
  bool isEqual(const KPShapeData&) const { return false; }

  // --- properties (stored unchanged, no range checks; the place and the
  // shadow are the item's)
  bool fill() const { return fill_; }
  void setFill(bool value) { fill_ = value; }
  bool symmetry() const { return symmetry_; }
  void setSymmetry(bool value) { symmetry_ = value; }
  int32_t shapeToolID() const { return shapeToolID_; }
  void setShapeToolID(int32_t value) { shapeToolID_ = value; }
  int32_t vectorID() const { return vectorID_; }
  void setVectorID(int32_t value) { vectorID_ = value; }
  // In memory only: the last change the tool view filed (1 added, 3 edited).
  int32_t actionType() const { return actionType_; }
  void setActionType(int32_t value) { actionType_ = value; }
  double zoom() const { return zoom_; }
  void setZoom(double value) { zoom_ = value; }
  plat::graphics::Color strokeColor() const { return strokeColor_; }
  void setStrokeColor(plat::graphics::Color value) { strokeColor_ = value; }
  double strokeWidth() const { return strokeWidth_; }
  void setStrokeWidth(double value) { strokeWidth_ = value; }
  double opacity() const { return opacity_; }
  void setOpacity(double value) { opacity_ = value; }
  double originalZoom() const { return originalZoom_; }
  void setOriginalZoom(double value) { originalZoom_ = value; }
  plat::Size size() const { return size_; }
  void setSize(plat::Size value) { size_ = value; }
  plat::Point point1() const { return point1_; }
  void setPoint1(plat::Point value) { point1_ = value; }
  plat::Point point2() const { return point2_; }
  void setPoint2(plat::Point value) { point2_ = value; }

  // --- JSON object
  plat::Value getData() const;
  // False (logged, object unchanged) for damaged input.
  bool updateWithJSONData(const plat::Value& data);
  // A new shape from a JSON object; null (logged) for damaged input.
  static std::shared_ptr<KPShapeData> fromData(const plat::Value& data);

  // --- keyed archive
  std::string className() const override { return kClassName; }
  void encodeWithCoder(plat::KeyedArchiver& coder) const override;
  // A key of the wrong type, out of its range or not finite gives a shape
  // marked damaged (logged), so that the archive around it still decodes
  // and its reader drops that shape alone.
  static std::shared_ptr<plat::Archivable> initWithCoder(plat::KeyedUnarchiver& coder);
  // Makes the class decodable; safe to repeat.
  static void registerArchiveClass();

  // A layer's shape list (JSON objects) as archive objects; damaged entries
  // are left out (logged); nothing when the list is no array.
  static std::optional<plat::ArchiveItem> archiveItemsFromData(const plat::Value& items);
  // The JSON objects of an archived list. Entries may be shape objects or
  // this build's older plain JSON dictionaries; damaged entries are left
  // out (logged); nothing when the list is no array.
  static std::optional<plat::Value> dataFromArchiveItems(const plat::ArchiveItem& items);

  // --- the shape tool's parameter store
  void syncAppData(oZFeatureSettingsStore& store) const;
  void syncFromAppData(const oZFeatureSettingsStore& store);
  // The same without the tool ID.
  void syncAttributesFromAppData(const oZFeatureSettingsStore& store);
  void print() const {}

  // --- a layer's shapes (KPShapeDataLayers.cpp)
  // With `standAlone` the stored colours are reloaded first (the alpha in
  // memory kept) and the half-size copy and thumbnail refreshed after;
  // without it the shapes are drawn over the current image. Nothing for a
  // layer without shapes.
  static void renderLayerShapeStandAlone(KPLayer& layer, bool standAlone);
  // Draws the layer's shapes over its image in memory, its alpha kept byte
  // for byte.
  static void drawShapeItemsOnLayer(KPLayer& layer);
  // The shapes become the layer's stored pixels, as the undo step "Merge
  // Shape". Texts the layer keeps are not written into the pixels: they
  // are drawn again over them in memory.
  static void mergeShape(KPLayer& layer);
  // Asks about merging the current layer's shapes: 0 without shapes (at
  // once), 1 cancelled, 2 merged, 3 "Delete the shapes" (the caller
  // removes them).
  static void confirmMergeShape(std::function<void(int)> completion);
  // One shape on a context that covers the whole layer image, flipped to
  // image rows; the placement and the flag play no part.
  static void applyShapeOnContextOnBuffer(const KPShapeData& shape, plat::graphics::GraphicsContext& context,
                                          bool onBuffer);
  static void applyShapeOnContextBlendInfoOnBuffer(const KPShapeData& shape,
                                                   plat::graphics::GraphicsContext& context,
                                                   const oZBlendInfo& placement, bool onBuffer);

  // Hooks of KPItemData's types, so that tests can record what is drawn.
  // The built-in renderer and drawer are installed from the start; null
  // puts them back.
  static void setLayerRenderer(LayerRenderer renderer);
  // Draws one shape (its JSON object) on a context flipped to image rows.
  static void applyShapeOnContextOnBuffer(const plat::Value& item, plat::graphics::GraphicsContext& context,
                                          bool onBuffer);
  static void setItemDrawer(ItemDrawer drawer);

  // Helpers of the shape objects that nothing calls on this class (the
  // tool view and painters have their own): a shape has no text frame, no
  // text size and no tile cache.
  static void drawFrameOnContextTextRectWithZoomScale(plat::graphics::GraphicsContext&, const plat::Rect&,
                                                      double) {}
  static plat::Size computeShapeSizeForMaxSizeForFontSize(plat::Size, plat::Size, double) { return {}; }
  static void cleaunp() {}

 private:
  static void renderLayerShapeBuiltIn(KPLayer& layer, bool standAlone);
  static void drawItemBuiltIn(const plat::Value& item, plat::graphics::GraphicsContext& context,
                              bool onBuffer);
  // A stock figure takes the figure of its tool ID (logged when it differs).
  void keepFigureOfToolID();

  bool fill_ = false;
  bool symmetry_ = false;
  int32_t shapeToolID_ = kFirstFigureToolID;
  int32_t vectorID_ = 1;
  int32_t actionType_ = 0;
  double zoom_ = 1;
  plat::graphics::Color strokeColor_ = plat::graphics::Color::white();
  double strokeWidth_ = 2.0;
  double opacity_ = 1.0;
  double originalZoom_ = 1;
  plat::Size size_{0.5, 0.5};
  plat::Point point1_{0.9, 0.9};
  plat::Point point2_{0.1, 0.1};
};
