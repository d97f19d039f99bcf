/*
 * Turns the level values into lookup tables on the CPU, so the pass needs no uniform block. For
 * each input, createMapImage gathers the values through getParam and builds four separate maps,
 * then composeChannelTable folds the master map into the other three, and the result is bound as a
 * texture.
 */
#include "colortools/KPHistogramFilter.h"

#include "adjust/KPLayerAdjustLevels.h"
#include "adjust/oZCurve.h"
#include "gpu/KPMetalImage.h"
#include "platform/gpu/RenderCommandEncoder.h"

namespace {

// The value indices of each map byte's channel (red, green, blue, master):
// input low, mid, high, output low, high.
constexpr std::array<std::array<size_t, 5>, 4> kChannelValues{
    {{3, 4, 5, 14, 15}, {6, 7, 8, 16, 17}, {9, 10, 11, 18, 19}, {0, 1, 2, 12, 13}}};

std::array<uint8_t, 256> identity() {
  std::array<uint8_t, 256> table{};
  for (size_t i = 0; i < 256; ++i) table[i] = uint8_t(i);
  return table;
}

}  // namespace

// A block length of 0 makes getVertexShader choose the "_base" stage.
KPHistogramFilter::KPHistogramFilter(std::shared_ptr<KPMetalContext> context)
    : KPEraserProgramFilter(0, std::move(context)) {}

// The fallback works per value: a dictionary array that is too short, or holds a non-number at
// this index, still supplies its other entries, while this one comes from params_. An index out of
// range gives 0.
float KPHistogramFilter::getParam(int index) const {
  if (index < 0 || size_t(index) >= kValueCount) return 0;
  if (const auto params = getParams())
    if (const plat::Value* value = params->find("histogramParams"))
      if (const auto* items = value->getArray();
          items && size_t(index) < items->size() && (*items)[size_t(index)].isNumber())
        return float((*items)[size_t(index)].asDouble());
  return params_[size_t(index)];
}

oZCurve KPHistogramFilter::createCurveWithMinInMidInMaxInMinOutMaxOut(float minIn, float midIn, float maxIn,
                                                                      float minOut, float maxOut) {
  return KPLayerAdjustLevels::createCurveWithLevelsLimits({minIn, midIn, maxIn}, {minOut, maxOut});
}

void KPHistogramFilter::createToneMap(const Values& values, oZImage& map) {
  for (size_t byte = 0; byte < 4; ++byte) {
    const auto& at = kChannelValues[byte];
    // The comparison is exact, so only untouched defaults (0, 0.5, 1 in and 0, 1 out) take the
    // identity table; a middle of 0.51 goes through the curve.
    const bool neutral = values[at[0]] == 0 && values[at[1]] == 0.5f && values[at[2]] == 1 &&
                         values[at[3]] == 0 && values[at[4]] == 1;
    // The curve's samples are truncated below a straight line's levels: a
    // channel at its defaults would darken the layer by a level or two.
    const auto table = neutral
                           ? identity()
                           : KPLayerAdjustLevels::levelsTable({values[at[0]], values[at[1]], values[at[2]]},
                                                              {values[at[3]], values[at[4]]});
    for (int i = 0; i < 256; ++i) map.getPixelY(i, 0)[byte] = table[size_t(i)];
  }
  map.forceDirty();
}

// Each channel's mapped level is the index into the master map. If red maps 100 to 120 and the
// master maps 120 to 140, entry 100 gets red 140. The two images must be distinct, since writing
// into the map would spoil entries that later lookups still read.
void KPHistogramFilter::composeChannelTable(const oZImage& map, oZImage& table) {
  for (int i = 0; i < 256; ++i) {
    const uint8_t* entry = map.getPixelY(i, 0);
    uint8_t* composed = table.getPixelY(i, 0);
    for (size_t k = 0; k < 3; ++k) composed[k] = map.getPixelY(entry[k], 0)[3];
    composed[3] = 255;
  }
  table.forceDirty();
}

void KPHistogramFilter::createMapImage() {
  Values values{};
  for (size_t i = 0; i < kValueCount; ++i) values[i] = getParam(int(i));
  createToneMap(values, mapImage_);
}

void KPHistogramFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                      const KPFilterProjectorInput&) {
  // The maps must be rebuilt before they are composed, or the bound table would carry the previous
  // pass's levels.
  createMapImage();
  composeChannelTable(mapImage_, channelTable_);
  if (const auto& table = glMapImage_.texture(channelTable_)) encoder.setFragmentTexture(table->texture(), 1);
}
