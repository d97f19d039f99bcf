#pragma once

// One text kept on a layer until it is merged into the pixels. A layer holds
// its texts, in drawing order, under the attribute "textData" as their JSON
// objects (getData()); they become KPTextData objects where they are read,
// drawn or stored in a keyed archive.
//
// Stored forms, shared with other installations:
// - keyed archive (class "KPTextData"): numbers as 32-bit floats except
//   "textureIndex" (32-bit integer) and "alignment" (integer); the centre
//   under the keys "ceneterX" and "ceneterY"; the outline's alpha under
//   "outlineColorAlpha", which older writers leave out: their outline takes
//   the alpha of "shadowAlpha";
// - JSON object: the archive's fields with colours as [r, g, b, a] integers
//   0..255, the alignment as "left", "center" or "right", strings in the
//   non-lossy ASCII form, and the opacity under "alpha".
// Readers refuse damaged input (a key of the wrong type, a number that is
// not finite or out of its range, text that does not decode): the caller
// drops the layer's texts. A JSON key that is missing keeps the fresh
// object's default; a missing archive key reads 0, as other writers expect.
//
// Drawing: a text is laid out once at a 300-point font in a 3000 x 3000 box
// and the whole drawing is scaled to the size `scale` asks for, so it does
// not depend on the target's resolution (KPTextDataDrawing.cpp). A layer's
// texts are drawn into a layer-sized overlay that is laid over the layer's
// colour by its coverage, the layer's alpha untouched (KPTextDataLayers.cpp).
//
// Main thread only, like everything that draws.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

class KPTextData : public KPItemData {
 public:
  static constexpr const char* kClassName = "KPTextData";
  // Tile textures "tile1" ... "tile25"; an index below 0 fills with the colour.
  static constexpr int32_t kTileCount = 25;
  // Layout constants of the drawing.
  static constexpr double kLayoutFontSize = 300;
  static constexpr double kLayoutBoxSide = 3000;

  // The defaults of a new text.
  KPTextData();
  void copyFrom(const KPTextData& other);
  std::shared_ptr<KPTextData> duplicate() const;
  // Every field compared exactly.
  bool isEqual(const KPTextData& other) const;
  friend bool operator==(const KPTextData& a, const KPTextData& b) { return a.isEqual(b); }
  // |curvature| above 0.01.
  bool isCurvedText() const;

  // --- properties (stored unchanged, no range checks; the place and the
  // shadow are the item's)
  double alpha() const { return alpha_; }
  void setAlpha(double value) { alpha_ = value; }
  const std::string& text() const { return text_; }
  void setText(std::string value) { text_ = std::move(value); }
  const std::string& fontName() const { return fontName_; }
  void setFontName(std::string value) { fontName_ = std::move(value); }
  plat::graphics::Color textColor() const { return textColor_; }
  void setTextColor(plat::graphics::Color value) { textColor_ = value; }
  int32_t textTextureIndex() const { return textTextureIndex_; }
  void setTextTextureIndex(int32_t value) { textTextureIndex_ = value; }
  int64_t alignment() const { return alignment_; }
  void setAlignment(int64_t value) { alignment_ = value; }
  double spaceX() const { return spaceX_; }
  void setSpaceX(double value) { spaceX_ = value; }
  double spaceY() const { return spaceY_; }
  void setSpaceY(double value) { spaceY_ = value; }
  double curvature() const { return curvature_; }
  void setCurvature(double value) { curvature_ = value; }
  float outlineWidth() const { return outlineWidth_; }
  void setOutlineWidth(float value) { outlineWidth_ = value; }
  plat::graphics::Color outlineColor() const { return outlineColor_; }
  void setOutlineColor(plat::graphics::Color value) { outlineColor_ = value; }

  // --- JSON object
  plat::Value getData() const;
  // False (logged, object unchanged) for damaged input.
  bool updateWithJSONData(const plat::Value& data);
  // A new text from a JSON object; null (logged) for damaged input.
  static std::shared_ptr<KPTextData> fromData(const plat::Value& data);
  // A project layer's "text" array as the layer keeps it; nothing (logged)
  // when it is no array or an entry is damaged.
  static std::optional<plat::Value> dataFromJSONItems(const plat::Value& objects);

  // --- keyed archive
  std::string className() const override { return kClassName; }
  void encodeWithCoder(plat::KeyedArchiver& coder) const override;
  // A key of the wrong type or a number that is not finite gives a text
  // marked damaged (logged), so that the archive around it still decodes
  // and its reader drops the layer's texts alone.
  static std::shared_ptr<plat::Archivable> initWithCoder(plat::KeyedUnarchiver& coder);
  // Makes the class decodable; safe to repeat.
  static void registerArchiveClass();

  // A layer's text list (JSON objects) as archive objects; nothing (logged)
  // when an entry is damaged.
  static std::optional<plat::ArchiveItem> archiveItemsFromData(const plat::Value& items);
  // The JSON objects of an archived list. Entries may be text objects or
  // this build's older plain JSON dictionaries; nothing (logged) when the
  // list is no array or an entry is damaged.
  static std::optional<plat::Value> dataFromArchiveItems(const plat::ArchiveItem& items);

  // --- the text tool's parameter store
  void syncAppData(oZFeatureSettingsStore& store) const;
  void syncFromAppData(const oZFeatureSettingsStore& store);
  // The style only: everything but the text, scale, centre and angle.
  void syncAttributesFromAppData(const oZFeatureSettingsStore& store);
  // A dump to the log.
  void print() const;

  // --- drawing (KPTextDataDrawing.cpp)
  // Draws with the default placement.
  static void applyTextOnContextOnBuffer(const KPTextData& text, plat::graphics::GraphicsContext& context,
                                         bool onBuffer);
  // On a buffer the context must be a BitmapContext flipped to image rows
  // (y down); on screen it is the text tool view's, and `placement` is the
  // current layer's.
  static void applyTextOnContextBlendInfoOnBuffer(const KPTextData& text,
                                                  plat::graphics::GraphicsContext& context,
                                                  const oZBlendInfo& placement, bool onBuffer);
  static plat::Size computeTextSizeForMaxSizeForFontSize(const KPTextData& text, plat::Size maxSize,
                                                         double fontSize);
  static plat::Size computeCurvedTextSizeForMaxSizeForFontSize(const KPTextData& text, plat::Size maxSize,
                                                               double fontSize);
  static double radiusForCurvatureAndTextWidth(double curvature, double width);
  // The tile image of a texture index, redrawn at `scale` when above 0
  // (cached per tile and scale to two decimals); nothing below 0 or for a
  // tile that cannot be loaded.
  static std::optional<plat::graphics::Image> getColorForTextureIndexScale(int32_t index, float scale);
  // Empties the tile cache.
  static void cleaunp();
  static void drawFrameOnContextTextRectWithZoomScale(plat::graphics::GraphicsContext& context,
                                                      const plat::Rect& rect, double zoom);

  // The lines at line breaks; a curved text is one line, its lines joined
  // by one space.
  std::vector<std::string> getLines() const;
  // The font named `fontName` at the size, or the system font.
  plat::graphics::Font getFontForSize(double size) const;

  // --- a layer's texts (KPTextDataLayers.cpp)
  // With `standAlone` the stored colours are reloaded first (the alpha in
  // memory kept) and the half-size copy and thumbnail refreshed after;
  // without it the texts are drawn over the current image. Nothing for a
  // layer without texts.
  static void renderLayerTextStandAlone(KPLayer& layer, bool standAlone);
  // The texts become the layer's stored pixels, as the undo step
  // "Merge Text".
  static void mergeText(KPLayer& layer);
  // Asks about merging the current layer's texts: 0 without texts (at once),
  // 1 cancelled, 2 merged, 3 "Delete the text" (the caller removes them).
  static void confirmMergeText(std::function<void(int)> completion);
  // Draws the layer's texts over its image in memory: a premultiplied
  // overlay of the layer's size laid over the colour by coverage; the
  // layer's alpha stays byte for byte. Each text goes through the drawer.
  static void drawTextItemsOnLayer(KPLayer& layer);

  // Hooks of KPItemData's types, so that tests can record what is drawn.
  // The built-in renderer and drawer are installed from the start; null
  // puts them back.
  static void setLayerRenderer(LayerRenderer renderer);
  // Draws one text (its JSON object) on a context flipped to image rows.
  static void applyTextOnContextOnBuffer(const plat::Value& item, plat::graphics::GraphicsContext& context,
                                         bool onBuffer);
  static void setItemDrawer(ItemDrawer drawer);

 private:
  static void renderLayerTextBuiltIn(KPLayer& layer, bool standAlone);
  static void drawItemBuiltIn(const plat::Value& item, plat::graphics::GraphicsContext& context,
                              bool onBuffer);

  double alpha_ = 1.0;
  std::string text_;
  std::string fontName_ = "Arial-BoldMT";
  plat::graphics::Color textColor_ = plat::graphics::Color::white();
  int32_t textTextureIndex_ = -1;
  int64_t alignment_ = 1;
  double spaceX_ = 0.5;
  double spaceY_ = 0.3;
  double curvature_ = 0;
  float outlineWidth_ = 0;
  plat::graphics::Color outlineColor_ = plat::graphics::Color::black();
};
