#include "gpu/KPMultiLayerBlender.h"

#include <fmt/format.h>
#include <cstring>
#include <set>

#include "document/KPLayer.h"
#include "gpu/KPBlendFunctionLibrary.h"
#include "gpu/KPCompositorEnvironment.h"
#include "gpu/KPCompositorTemplates.h"
#include "gpu/KPFilterProjectorEnvironment.h"
#include "gpu/KPLayerAdjust.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPipelineState.h"
#include "platform/gpu/ShaderLibrary.h"

using namespace plat::gpu;
using kpcompositor::replaceAll;

namespace {

constexpr float kTextureCoordinates[8] = {0, 1, 1, 1, 0, 0, 1, 0};

struct EntryFacts {
  bool identity = false;
  std::shared_ptr<KPLayerAdjust> adjustment;
};

std::vector<EntryFacts> factsOf(const KPMultiLayerBlender::Entries& layers, const oZBlendInfo& identity) {
  std::vector<EntryFacts> facts;
  for (const auto& layer : layers)
    facts.push_back(
        {oZBlendInfoSameGeometry(layer->blendInfo(), identity), KPLayerAdjust::adjustmentForLayer(*layer)});
  return facts;
}

std::string coordinateName(const EntryFacts& entry, size_t k) {
  return entry.identity ? std::string("texCoordinateRotatedIdentity")
                        : fmt::format("texCoordinateRotated{}", k);
}

struct GeneratedPieces {
  std::string texCoordRotated, vertexWrites, textureMappings, pixelFetchers, alphaClippers, blenders;
  std::string blendFunctions, adjustFunctions;
  bool anyAdjustment = false;
};

void addVertexPieces(const std::vector<EntryFacts>& facts, GeneratedPieces& pieces) {
  bool identityDone = false;
  for (size_t i = 0; i < facts.size(); ++i) {
    const size_t k = i + 1;
    if (!facts[i].identity) {
      pieces.texCoordRotated += fmt::format("\n vec2 texCoordinateRotated{};", k);
      pieces.vertexWrites +=
          fmt::format("\n outVert.texCoordinateRotated{} = computeRotatedCoordinate(texCoords, {});", k, i);
    } else if (!identityDone) {
      identityDone = true;
      pieces.texCoordRotated += "\n vec2 texCoordinateRotatedIdentity;";
      pieces.vertexWrites += fmt::format(
          "\n outVert.texCoordinateRotatedIdentity = computeRotatedCoordinate(texCoords, {});", i);
    }
  }
  pieces.texCoordRotated += "\n\n";
  pieces.vertexWrites += "\n\n";
}

void addFragmentPieces(const KPMultiLayerBlender::Entries& layers, const std::vector<EntryFacts>& facts,
                       GeneratedPieces& pieces) {
  std::set<int> modes;
  std::set<std::string> adjustNames;
  for (size_t i = 0; i < facts.size(); ++i) {
    const size_t k = i + 1;
    const std::string coordinate = coordinateName(facts[i], k);
    pieces.textureMappings += fmt::format("\nlayout(binding = {}) uniform sampler2D layer{};", k, k);
    pieces.pixelFetchers += fmt::format("\n vec4 pixel{} = texture(layer{}, inVert.{});", k, k, coordinate);
    pieces.alphaClippers += fmt::format(
        "\n pixel{}.a *= alphaUniform.alphas[{}] * insideBox(inVert.{}, vec2(1.0, 1.0), vec2(0.0, 0.0));", k,
        i, coordinate);
    if (i == 0) continue;  // the base is never blended
    const int mode = layers[i]->blendInfo().blendMode;
    const std::string wrapper = KPMultiLayerBlender::topBlendFunctionNameForBlendMode(mode);
    if (modes.insert(mode).second)
      pieces.blendFunctions += KPMultiLayerBlender::blendFunctionForBlendMode(mode) + "\n";
    const auto& adjustment = facts[i].adjustment;
    if (!adjustment) {
      pieces.blenders +=
          fmt::format("\n blendedColor = {}(pixel{}, blendedColor, pixel{}.a);", wrapper, k, k);
      continue;
    }
    pieces.anyAdjustment = true;
    const std::string name = adjustment->getAdjustFunctionName();
    if (adjustNames.insert(name).second)
      pieces.adjustFunctions += adjustment->getAdjustFunctionDefinition() + "\n";
    pieces.blenders += fmt::format("\n adjustedPixel = {}(pixel{}, blendedColor, layer{}, {});", name, k, k,
                                   KPLayerAdjust::kParamCount * i);
    pieces.blenders +=
        fmt::format("\n blendedColor = {}(adjustedPixel, blendedColor, pixel{}.a);", wrapper, k);
    if (!adjustment->ignoreAlpha()) pieces.blenders += "\nblendedColor.a = adjustedPixel.a;";
  }
  pieces.textureMappings += "\n";
  pieces.pixelFetchers += "\n\n";
  pieces.alphaClippers += "\n\n";
  pieces.blenders += "\n\n";
}

}  // namespace

KPMultiLayerBlender::KPMultiLayerBlender(std::shared_ptr<KPMetalContext> context)
    : context_(std::move(context)),
      vsUniforms_(std::make_unique<MLBlenderVSBuffer>()),
      fsUniforms_(std::make_unique<MLBlenderFSBuffer>()) {
  if (!context_ || !context_->device()) return;
  mSampleState_ = kppass::makeLinearClampSampler(*context_, "MLBlender");
  mTextureBuffer_ = context_->device()->newBuffer(kTextureCoordinates, sizeof(kTextureCoordinates));
  mInvertedTextureBuffer_ = context_->device()->newBuffer(kTextureCoordinates, sizeof(kTextureCoordinates));
}

KPMultiLayerBlender::~KPMultiLayerBlender() = default;

std::string KPMultiLayerBlender::topBlendFunctionNameForBlendMode(int mode) {
  return KPBlendFunctionLibrary::functionName(mode) + "Top";
}

std::string KPMultiLayerBlender::blendFunctionForBlendMode(int mode) {
  std::string text = kpcompositor::topBlendWrapperTemplate();
  replaceAll(text, "BLEND_FUNC_NAME", topBlendFunctionNameForBlendMode(mode));
  replaceAll(text, "ACTUAL_BLEND_FUNC", KPBlendFunctionLibrary::functionName(mode));
  return text;
}

std::string KPMultiLayerBlender::generateShaderCodeForLayersMask(const Entries& layers,
                                                                 const std::shared_ptr<KPMetalImage>&) const {
  const auto facts = factsOf(layers, identityBlendInfo_);
  const int current = mLastCompilationState_ ? mLastCompilationState_->currentLayer() : 0;
  const size_t masked = current >= 0 && size_t(current) < facts.size() ? size_t(current) : 0;
  GeneratedPieces pieces;
  addVertexPieces(facts, pieces);
  addFragmentPieces(layers, facts, pieces);

  std::string text = kpcompositor::multiLayerBlenderTemplate();
  replaceAll(text, "_STRING_CURRENT_LAYER_", std::to_string(masked + 1));
  replaceAll(text, "_STRING_TEX_COORD_ROTATED_", pieces.texCoordRotated);
  replaceAll(text, "_STRING_MASK_COORDINATE_",
             facts.empty() ? std::string("texCoords") : coordinateName(facts[masked], masked + 1));
  replaceAll(text, "_STRING_VERTEX_SHADER_WRITE_OUTPUT_", pieces.vertexWrites);
  replaceAll(text, "_STRING_VERTEX_SHADER_UNIFORMS_",
             "\nlayout(std430, binding = 2) readonly buffer MLBlenderVSBlock { MLBlenderVSBuffer vsUniforms; "
             "};\n\n");
  replaceAll(text, "_STRING_LAYER_TEXTURE_MAPPINGS_", pieces.textureMappings);
  replaceAll(text, "_STRING_PIXEL_FETCHERS_", pieces.pixelFetchers);
  replaceAll(text, "_STRING_PIXEL_ALPHA_CLIPPER_", pieces.alphaClippers);
  replaceAll(text, "_STRING_LAYERS_BLENDERS_", pieces.blenders);
  replaceAll(text, "BLEND_FUNCTIONS", pieces.blendFunctions);
  replaceAll(text, "ADJUST_FUNCTIONS", pieces.adjustFunctions);
  replaceAll(text, "DECLARE_ADJUST_PIXEL", pieces.anyAdjustment ? "vec4 adjustedPixel;" : "");
  return text;
}

bool KPMultiLayerBlender::recompilationNeededCurrentLayer(const Entries& layers, int currentLayer) {
  KPMLBShaderCompilationState state(layers, currentLayer, identityBlendInfo_,
                                    KPCompositorEnvironment::current()->maskTargetVaild());
  if (mLastCompilationState_ && state.isEqualTo(*mLastCompilationState_)) return false;
  mLastCompilationState_ = std::move(state);
  return true;
}

bool KPMultiLayerBlender::initPipelinesMaskCurrentLayer(const Entries& layers,
                                                        const std::shared_ptr<KPMetalImage>& mask, int) {
  if (pipelinesIntitialized_) return mPipelineState_ != nullptr;
  pipelinesIntitialized_ = true;
  mPipelineState_ = nullptr;
  if (!context_ || !context_->device()) return false;
  ++compileCount_;
  lastProgram_ = std::string(kProgramHeader) + generateShaderCodeForLayersMask(layers, mask);
  std::string error;
  auto library = context_->device()->newLibraryWithSource(lastProgram_, error);
  if (!library) {
    // The program and the compiler's text stay on this machine.
    plat::logError("KPMultiLayerBlender: the program for {} entries did not compile: {}\n{}", layers.size(),
                   error, lastProgram_);
    return false;
  }
  RenderPipelineDescriptor descriptor;
  descriptor.label = "BL_PR";
  descriptor.vertexFunction = library->makeFunction("ml_blender_vertex_shader");
  descriptor.fragmentFunction = library->makeFunction("ml_blender_fragment_shader");
  descriptor.colorAttachment.pixelFormat = PixelFormat::RGBA8Unorm;
  mPipelineState_ = context_->device()->newRenderPipelineState(descriptor, error);
  if (!mPipelineState_) plat::logError("KPMultiLayerBlender: no pipeline: {}", error);
  return mPipelineState_ != nullptr;
}

bool KPMultiLayerBlender::useHalfSizeForLayerForFrameSize(const KPLayer& layer, plat::Size frameSize) const {
  const auto image = layer.image();
  if (!image || layer.editedImage() != image || !layer.halfImage()) return false;
  const plat::Size canvas = baseSize_;
  const plat::Size picture = image->size();
  if (canvas.width <= 0 || canvas.height <= 0 || picture.height <= 0 || frameSize.width <= 0 ||
      frameSize.height <= 0)
    return false;
  const auto margins = KPFilterProjectorEnvironment::current()->canvasMargins();
  const float inner =
      float((frameSize.width - margins[0] - margins[1]) / (frameSize.height - margins[2] - margins[3]));
  const double k = float(picture.width / picture.height) > inner ? canvas.width / frameSize.width
                                                                 : canvas.height / frameSize.height;
  const double zoom = KPCompositorEnvironment::current()->zoomScale();
  const oZBlendInfo& info = layer.blendInfo();
  return picture.width * 0.5 > canvas.width * info.scale.width * zoom / k &&
         picture.height * 0.5 > canvas.height * info.scale.height * zoom / k;
}

void KPMultiLayerBlender::writeUniforms(const Entries& layers, bool isNegativeMask, bool forSave,
                                        float baseAspect, const KPMetalImage& target) {
  for (size_t i = 0; i < layers.size(); ++i) {
    const oZBlendInfo& b = layers[i]->blendInfo();
    vsUniforms_->aspect[i] = float(b.scale.width * baseAspect / b.scale.height);
    vsUniforms_->angle[i] = -b.angle;
    vsUniforms_->offset[0][i] = float(b.offset.x - (1 - b.scale.width));
    vsUniforms_->offset[1][i] = float(b.offset.y - (1 - b.scale.height));
    vsUniforms_->scale[0][i] = float(1 / b.scale.width);
    vsUniforms_->scale[1][i] = float(1 / b.scale.height);
    mLayerAlphas_[i] = b.alpha;
  }
  const plat::Size size = target.size();
  fsUniforms_->isNegativeMask = isNegativeMask ? 1.0f : 0.0f;
  fsUniforms_->aspect[0] = float(size.width / 1024 * 12);
  fsUniforms_->aspect[1] = float(fsUniforms_->aspect[0] / (size.width / size.height));
  fsUniforms_->forSave = forSave ? 1.0f : 0.0f;
  for (size_t i = 1; i < layers.size(); ++i) {
    if (auto adjustment = KPLayerAdjust::adjustmentForLayer(*layers[i]))
      adjustment->fillParamsIntoStartIndex(fsUniforms_->adjustParams, KPLayerAdjust::kParamCount * int(i));
  }
}

void KPMultiLayerBlender::encodeDraw(const Entries& layers, const std::shared_ptr<KPMetalImage>& mask,
                                     bool forSave, const Quad& vertices,
                                     const std::shared_ptr<CommandBuffer>& commandBuffer,
                                     const std::shared_ptr<KPMetalImage>& target) {
  RenderPassDescriptor pass;
  pass.colorAttachment.texture = target->texture();
  pass.colorAttachment.loadAction = LoadAction::Load;
  auto encoder = commandBuffer->renderCommandEncoder(pass);
  if (!encoder) return;
  encoder->setLabel("MLBlenderCE");
  encoder->setRenderPipelineState(mPipelineState_);
  encoder->setVertexBytes(vertices.data(), sizeof(vertices), 0);
  encoder->setVertexBuffer(drawInverted_ ? mInvertedTextureBuffer_ : mTextureBuffer_, 0, 1);
  encoder->setVertexBytes(vsUniforms_.get(), sizeof(MLBlenderVSBuffer), 2);
  encoder->setFragmentBytes(fsUniforms_.get(), sizeof(MLBlenderFSBuffer), 0);
  encoder->setFragmentTexture(mask->texture(), 0);
  const plat::Size frame = target->size();
  for (size_t i = 0; i < layers.size(); ++i) {
    const auto& layer = *layers[i];
    const bool half = !forSave && useHalfSizeForLayerForFrameSize(layer, frame);
    const auto image = half ? layer.halfImage() : layer.image();
    encoder->setFragmentTexture(image->texture(), uint32_t(i + 1));
  }
  encoder->setFragmentBytes(mLayerAlphas_.data(), sizeof(MLBlenderAlphaBuffer), 1);
  encoder->setFragmentSamplerState(mSampleState_, 0);
  encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
  encoder->endEncoding();
}

bool KPMultiLayerBlender::
    blendLayersMaskIsNegativeMaskCurrentLayerForSaveCenterScaleBaseAspectVerticesCommandBufferOnTarget(
        const Entries& layers, const std::shared_ptr<KPMetalImage>& mask, bool isNegativeMask,
        int currentLayer, bool forSave, plat::Point, plat::Size, float baseAspect, const Quad& vertices,
        const std::shared_ptr<CommandBuffer>& commandBuffer, const std::shared_ptr<KPMetalImage>& target) {
  if (layers.empty() || int(layers.size()) > kMaxEntries) {
    plat::logError("KPMultiLayerBlender: {} entries; one program holds 1 to {}", layers.size(), kMaxEntries);
    return false;
  }
  for (const auto& layer : layers) {
    if (!layer || !layer->image() || !layer->image()->texture()) {
      plat::logError("KPMultiLayerBlender: an entry has no image");
      return false;
    }
  }
  if (!commandBuffer || !mask || !mask->texture() || !target || !target->texture()) return false;
  if (recompilationNeededCurrentLayer(layers, currentLayer)) {
    pipelinesIntitialized_ = false;
    if (!initPipelinesMaskCurrentLayer(layers, mask, currentLayer)) return false;
  }
  if (!mPipelineState_) return false;  // this shape failed to build before
  writeUniforms(layers, isNegativeMask, forSave, baseAspect, *target);
  encodeDraw(layers, mask, forSave, vertices, commandBuffer, target);
  return true;
}
