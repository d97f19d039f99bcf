/*
 * Supplies the colour tools' passes with parameter values and one reusable uniform buffer. A
 * subclass reads its numbers through paramOrStore, fills its own block and hands it to bindBlock
 * while encoding.
 */
#include "colortools/KPColorToolFilter.h"

#include <cstring>

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"

KPColorToolFilter::KPColorToolFilter(size_t blockLength, std::shared_ptr<KPMetalContext> context)
    : KPFilterProjector(std::move(context)), mBlockLength(blockLength) {}

void KPColorToolFilter::initUniformBuffers() {
  // A tool with no block, or a context without a device, leaves mFSUniforms null; bindBlock then
  // does nothing and blockBytes returns an empty vector.
  if (mBlockLength == 0 || !metalContext() || !metalContext()->device()) return;
  mFSUniforms = metalContext()->device()->newBuffer(mBlockLength);
  if (mFSUniforms) std::memset(mFSUniforms->contents(), 0, mBlockLength);
}

std::optional<float> KPColorToolFilter::paramValue(std::string_view key) const {
  const auto params = getParams();
  if (!params) return std::nullopt;
  const plat::Value* value = params->find(key);
  if (!value || !value->isNumber()) return std::nullopt;
  return float(value->asDouble());
}

float KPColorToolFilter::storeValue(std::string_view key) {
  const auto value = oZAppData::getAppData()->featureSettings()->valueForKey(key);
  if (!value || !value->isNumber()) {
    plat::logError("Colour tool: the store has no number named \"{}\"; read as 0", key);
    return 0;
  }
  return value->isBool() ? (value->asBool() ? 1.0f : 0.0f) : float(value->asDouble());
}

float KPColorToolFilter::paramOrStore(std::string_view key) const {
  // Presence decides, not the value: a 0 in the dictionary still wins over the store. An entry
  // that is not a number counts as absent.
  if (const auto value = paramValue(key)) return *value;
  return storeValue(key);
}

std::vector<uint8_t> KPColorToolFilter::blockBytes() const {
  if (!mFSUniforms) return {};
  const auto* bytes = static_cast<const uint8_t*>(mFSUniforms->contents());
  return {bytes, bytes + mBlockLength};
}

void KPColorToolFilter::bindBlock(plat::gpu::RenderCommandEncoder& encoder, const void* bytes,
                                  size_t length) {
  if (!mFSUniforms) return;
  // A longer block would write past the buffer and a shorter one would leave bytes of the previous
  // render behind, so a mismatch is logged and nothing is bound.
  if (length != mBlockLength) {
    plat::logError("{}: a block of {} bytes for a buffer of {}; not bound", passName(), length, mBlockLength);
    return;
  }
  std::memcpy(mFSUniforms->contents(), bytes, length);
  encoder.setFragmentBuffer(mFSUniforms, 0, 1);
}
