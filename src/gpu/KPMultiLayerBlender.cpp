#include "gpu/KPMultiLayerBlender.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>

#include "document/KPLayer.h"
#include "gpu/KPBlendFunctionLibrary.h"
#include "gpu/KPCompositorEnvironment.h"
#include "gpu/KPCompositorTemplates.h"
#include "gpu/KPFilterProjectorEnvironment.h"
#include "gpu/KPLayerAdjust.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "gpu/KPPixelGrid.h"
#include "gpu/KPProgramPrebuilder.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPipelineState.h"
#include "platform/gpu/ShaderLibrary.h"
#include "platform/gpu/Texture.h"

using namespace plat::gpu;
using kpcompositor::replaceAll;

namespace {

// Pairs with corners ordered bottom-left, bottom-right, top-left, top-right. The y axis points
// down, so the bottom-left corner gets (0, 1) and the top-right one (1, 0).
constexpr float kTextureCoordinates[8] = {0, 1, 1, 1, 0, 0, 1, 0};

// Keeps the two ways of failing apart: compiled is false when the source was rejected, while
// compiled with an empty pipeline means the functions did not link into one. The error text
// belongs to whichever step failed.
struct ProgramBuild {
  std::shared_ptr<RenderPipelineState> pipeline;
  bool compiled = false;
  std::string error;
};

ProgramBuild buildProgram(Device& device, const std::string& program,
                          const KPMultiLayerBlender::ProgramStages& stages) {
  ProgramBuild built;
  auto library = device.newLibraryWithSource(program, built.error);
  if (!library) return built;
  built.compiled = true;
  RenderPipelineDescriptor descriptor;
  descriptor.label = stages.label;
  descriptor.vertexFunction = library->makeFunction(stages.vertex);
  descriptor.fragmentFunction = library->makeFunction(stages.fragment);
  descriptor.colorAttachment.pixelFormat = PixelFormat::RGBA8Unorm;
  built.pipeline = device.newRenderPipelineState(descriptor, built.error);
  return built;
}

// What the generator needs to know of an entry: whether it has the frame's placement, whether it
// may be fetched by texel index, and its adjustment, empty for an ordinary picture.
struct EntryFacts {
  bool identity = false;
  bool aligned = false;
  std::shared_ptr<KPLayerAdjust> adjustment;
};

// Alignment is taken by index from the stored shape, so that shape must describe this same list.
// With no shape, or for an index past its end, the entry counts as unaligned and is sampled with
// filtering.
std::vector<EntryFacts> factsOf(const KPMultiLayerBlender::Entries& layers, const oZBlendInfo& identity,
                                const std::optional<KPMLBShaderCompilationState>& shape) {
  std::vector<EntryFacts> facts;
  for (size_t i = 0; i < layers.size(); ++i) {
    const bool aligned = shape && i < shape->blendInfos().size() && shape->blendInfos()[i].isPixelAligned;
    facts.push_back({oZBlendInfoSameGeometry(layers[i]->blendInfo(), identity), aligned,
                     KPLayerAdjust::adjustmentForLayer(*layers[i])});
  }
  return facts;
}

// Here k is the one-based entry number. Entries with the frame's placement share one interpolated
// coordinate, which keeps the number of varyings down in a stack of many unmoved layers.
std::string coordinateName(const EntryFacts& entry, size_t k) {
  return entry.identity ? std::string("texCoordinateRotatedIdentity")
                        : fmt::format("texCoordinateRotated{}", k);
}

struct GeneratedPieces {
  std::string texCoordRotated, vertexWrites, textureMappings, pixelFetchers, alphaClippers, blenders;
  std::string blendFunctions, adjustFunctions;
  bool anyAdjustment = false;
};

// Declares and writes the vertex outputs that coordinateName refers to. For a stack of unmoved,
// moved, unmoved it emits the identity coordinate from uniform index 0 and texCoordinateRotated2
// from index 1; the third entry adds nothing, as its placement equals the first one's.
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

// Aligned entries with the frame placement all have the target's size, so one
// texel index serves them all and each costs only its fetch.
std::string pixelFetcher(const EntryFacts& entry, size_t k, const std::string& coordinate,
                         size_t& identityTexel) {
  // An unaligned entry falls between texels, so it needs the filtering sampler.
  if (!entry.aligned) return fmt::format("\n vec4 pixel{} = texture(layer{}, inVert.{});", k, k, coordinate);
  // Zero means that no shared index exists yet, which works because entry numbers start at 1. If
  // entries 1 and 3 are both aligned and unmoved, entry 1 declares texel1 and entry 3 reads layer3
  // at texel1.
  if (entry.identity && identityTexel != 0)
    return fmt::format("\n vec4 pixel{} = texelFetch(layer{}, texel{}, 0);", k, k, identityTexel);
  // Only a frame-placed entry may offer its index to others; an aligned but moved one has an index
  // that is right for itself alone.
  if (entry.identity) identityTexel = k;
  return fmt::format(
      "\n ivec2 texel{} = alignedTexelIndex(layer{}, inVert.{});"
      "\n vec4 pixel{} = texelFetch(layer{}, texel{}, 0);",
      k, k, coordinate, k, k, k);
}

// Writes the fragment stage in list order, bottom entry first. Each later entry is blended over
// blendedColor, so the order of the emitted lines is the stacking order.
void addFragmentPieces(const KPMultiLayerBlender::Entries& layers, const std::vector<EntryFacts>& facts,
                       bool merge, GeneratedPieces& pieces) {
  // These sets let each function definition into the program once, since GLSL rejects a second
  // body for the same signature. Two entries with one blend mode share a wrapper.
  std::set<int> modes;
  std::set<std::string> adjustNames;
  size_t identityTexel = 0;  // the entry whose texel index the aligned frame-placed entries share
  for (size_t i = 0; i < facts.size(); ++i) {
    const size_t k = i + 1;
    const std::string coordinate = coordinateName(facts[i], k);
    // Unit 0 belongs to the mask, so entry i is bound at i + 1, the same unit the draw and the
    // build request use.
    pieces.textureMappings += fmt::format("\nlayout(binding = {}) uniform sampler2D layer{};", k, k);
    pieces.pixelFetchers += pixelFetcher(facts[i], k, coordinate, identityTexel);
    // The opacities are uploaded as a flat float array and read here as vectors of four: entry
    // index 6 reads entryAlphas[1][2], which is float 6. The product with insideBox uses the
    // entry's own coordinate, not the canvas one.
    pieces.alphaClippers += fmt::format(
        "\n pixel{}.a *= entryAlphas[{}][{}] * insideBox(inVert.{}, vec2(1.0, 1.0), vec2(0.0, 0.0));", k,
        i / 4, i % 4, coordinate);
    if (i == 0) {  // the base is never blended; an adjustment there has nothing to adjust
      // This line is appended after the opacity line for pixel1, so it overrides that result. A
      // standalone adjustment keeps its pixel even as the base.
      if (facts[i].adjustment && !facts[i].adjustment->standalone())
        pieces.alphaClippers +=
            "\n pixel1 = vec4(0.0, 0.0, 0.0, min(pixel1.a, 0.0));";  // the mask stays read
      continue;
    }
    const int mode = layers[i]->blendInfo().blendMode;
    const std::string wrapper = KPMultiLayerBlender::topBlendFunctionNameForBlendMode(mode);
    if (modes.insert(mode).second)
      pieces.blendFunctions += (merge ? KPMultiLayerBlender::mergeBlendFunctionForBlendMode(mode)
                                      : KPMultiLayerBlender::blendFunctionForBlendMode(mode)) +
                               "\n";
    const auto& adjustment = facts[i].adjustment;
    // An ordinary entry goes straight to its mode's wrapper, with the clipped alpha from above as
    // the blend amount.
    if (!adjustment) {
      pieces.blenders +=
          fmt::format("\n blendedColor = {}(pixel{}, blendedColor, pixel{}.a);", wrapper, k, k);
      continue;
    }
    // An adjustment works on the composite so far, so its call must stand before the blend of the
    // same entry. The last argument is where its parameters start: with ten per entry, index 3
    // starts at 30, matching writeUniforms.
    pieces.anyAdjustment = true;
    const std::string name = adjustment->getAdjustFunctionName();
    // Keyed by function name, so two entries with the same kind of adjustment share the definition
    // and differ only in the start index passed to it.
    if (adjustNames.insert(name).second)
      pieces.adjustFunctions += adjustment->getAdjustFunctionDefinition() + "\n";
    pieces.blenders += fmt::format("\n adjustedPixel = {}(pixel{}, blendedColor, layer{}, {});", name, k, k,
                                   KPLayerAdjust::kParamCount * i);
    pieces.blenders +=
        fmt::format("\n blendedColor = {}(adjustedPixel, blendedColor, pixel{}.a);", wrapper, k);
    // Has to follow the blend, because the wrapper's result replaces the whole of blendedColor,
    // alpha included.
    if (!adjustment->ignoreAlpha()) pieces.blenders += "\nblendedColor.a = adjustedPixel.a;";
  }
  pieces.textureMappings += "\n";
  pieces.pixelFetchers += "\n\n";
  pieces.alphaClippers += "\n\n";
  pieces.blenders += "\n\n";
}

}  // namespace

// The uniform blocks start zeroed. Without a device the object still exists but has no sampler or
// buffers, and building a pipeline answers false.
KPMultiLayerBlender::KPMultiLayerBlender(std::shared_ptr<KPMetalContext> context)
    : context_(std::move(context)),
      vsUniforms_(std::make_unique<MLBlenderVSBuffer>()),
      fsUniforms_(std::make_unique<MLBlenderFSBuffer>()),
      shapeUniforms_(std::make_unique<MLBlenderShapeBuffer>()) {
  if (!context_ || !context_->device()) return;
  mSampleState_ = kppass::makeLinearClampSampler(*context_, "MLBlender");
  mTextureBuffer_ = context_->device()->newBuffer(kTextureCoordinates, sizeof(kTextureCoordinates));
  mInvertedTextureBuffer_ = context_->device()->newBuffer(kTextureCoordinates, sizeof(kTextureCoordinates));
}

KPMultiLayerBlender::~KPMultiLayerBlender() = default;

// The suffix keeps the wrapper's name apart from the plain blend function that it calls. The
// generated blend lines and the wrapper definitions both take the name from here, so they cannot
// drift apart.
std::string KPMultiLayerBlender::topBlendFunctionNameForBlendMode(int mode) {
  return KPBlendFunctionLibrary::functionName(mode) + "Top";
}

namespace {
// Takes the template by value and fills in two names: the wrapper's own and that of the function
// that computes the mode's colour.
std::string wrapperFromTemplate(std::string text, int mode) {
  replaceAll(text, "BLEND_FUNC_NAME", KPMultiLayerBlender::topBlendFunctionNameForBlendMode(mode));
  replaceAll(text, "ACTUAL_BLEND_FUNC", KPBlendFunctionLibrary::functionName(mode));
  return text;
}
}  // namespace

std::string KPMultiLayerBlender::blendFunctionForBlendMode(int mode) {
  return wrapperFromTemplate(kpcompositor::topBlendWrapperTemplate(), mode);
}

std::string KPMultiLayerBlender::mergeBlendFunctionForBlendMode(int mode) {
  return wrapperFromTemplate(kpcompositor::mergeBlendWrapperTemplate(), mode);
}

// Dropping the stored shape makes the next draw see a change and generate its text again;
// otherwise it would go on with the pipeline of the former wrappers. Setting the same value
// returns early and costs no such round.
void KPMultiLayerBlender::setUseForMerge(bool value) {
  if (value == useForMerge_) return;
  useForMerge_ = value;
  mLastCompilationState_.reset();  // the wrappers are not part of the shape
  requestStandInAhead();
}

void KPMultiLayerBlender::setDrawsStandIn(bool value) {
  drawsStandIn_ = value;
  requestStandInAhead();
}

// Depends on the stored shape for the alignments and the current layer, and on the merge flag for
// the wrappers. The image argument is not read. Equal inputs give equal text, which is what lets
// the text serve as the cache key.
std::string KPMultiLayerBlender::generateShaderCodeForLayersMask(const Entries& layers,
                                                                 const std::shared_ptr<KPMetalImage>&) const {
  const auto facts = factsOf(layers, identityBlendInfo_, mLastCompilationState_);
  const int current = mLastCompilationState_ ? mLastCompilationState_->currentLayer() : 0;
  // An index outside the list falls back to the first entry, the same rule the draw uses when it
  // measures the mask's alignment.
  const size_t masked = current >= 0 && size_t(current) < facts.size() ? size_t(current) : 0;
  GeneratedPieces pieces;
  addVertexPieces(facts, pieces);
  addFragmentPieces(layers, facts, useForMerge_, pieces);

  std::string text = kpcompositor::multiLayerBlenderTemplate();
  // The generated names count from 1, hence the added one: current layer 0 refers to layer1 and
  // pixel1.
  replaceAll(text, "_STRING_CURRENT_LAYER_", std::to_string(masked + 1));
  replaceAll(text, "_STRING_TEX_COORD_ROTATED_", pieces.texCoordRotated);
  const bool maskAligned = mLastCompilationState_ && mLastCompilationState_->maskPixelAligned();
  // Only the function name is swapped in, so both functions have to accept the same arguments as
  // the template writes them.
  replaceAll(text, "MASK_FETCH", maskAligned ? "alignedTexel" : "texture");
  // An empty list has no fact to index, so the plain canvas coordinate stands in for it.
  replaceAll(text, "_STRING_MASK_COORDINATE_",
             facts.empty() ? std::string("texCoords") : coordinateName(facts[masked], masked + 1));
  replaceAll(text, "_STRING_VERTEX_SHADER_WRITE_OUTPUT_", pieces.vertexWrites);
  // Binding 2 has to agree with the index under which encodeDraw uploads the vertex uniforms.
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

// Besides answering, this stores the new shape, so a second call with the same input says false.
// It reads the alignment members, which the draw must have refreshed for this list first. The mask
// target's validity is part of the shape too, so a change there also leads to a new program.
bool KPMultiLayerBlender::recompilationNeededCurrentLayer(const Entries& layers, int currentLayer) {
  KPMLBShaderCompilationState state(layers, currentLayer, identityBlendInfo_,
                                    KPCompositorEnvironment::current()->maskTargetVaild(), pixelAligned_,
                                    maskPixelAligned_);
  if (mLastCompilationState_ && state.isEqualTo(*mLastCompilationState_)) return false;
  mLastCompilationState_ = std::move(state);
  return true;
}

// Runs once per shape: the draw clears the flag when the shape changes, and until then a repeated
// call only reports whether a pipeline exists. The flag is set before the work starts, so a failed
// build is remembered as well.
bool KPMultiLayerBlender::initPipelinesMaskCurrentLayer(const Entries& layers,
                                                        const std::shared_ptr<KPMetalImage>& mask, int) {
  if (pipelinesIntitialized_) return mPipelineState_ != nullptr;
  pipelinesIntitialized_ = true;
  // The former shape's pipeline goes first, so each failing return below leaves none behind.
  mPipelineState_ = nullptr;
  if (!context_ || !context_->device()) return false;
  lastProgram_ = std::string(kProgramHeader) + generateShaderCodeForLayersMask(layers, mask);
  // The key is the whole text with its header. A hit leaves the compile count alone.
  if (auto cached = cachedPipeline(lastProgram_)) {
    mPipelineState_ = std::move(cached);
    return true;
  }
  // Counts attempts, so a program that fails to compile is included.
  ++compileCount_;
  const ProgramBuild built = buildProgram(*context_->device(), lastProgram_, kOwnStages);
  if (!built.compiled) {
    // The program and the compiler's text stay on this machine.
    plat::logError("KPMultiLayerBlender: the program for {} entries did not compile: {}\n{}", layers.size(),
                   built.error, lastProgram_);
    return false;
  }
  mPipelineState_ = built.pipeline;
  if (!mPipelineState_) {
    plat::logError("KPMultiLayerBlender: no pipeline: {}", built.error);
    return false;
  }
  // Only a working pipeline gets this far, so a cache hit never hands out an empty one.
  cachePipeline(lastProgram_, mPipelineState_);
  return true;
}

// Compares full texts, which is cheap enough for a list of at most kCachedPrograms. A hit moves to
// the front and the others keep their order: with A, B, C stored, asking for C leaves C, A, B.
std::shared_ptr<RenderPipelineState> KPMultiLayerBlender::cachedPipeline(const std::string& program) {
  const auto found = std::find_if(programCache_.begin(), programCache_.end(),
                                  [&](const CachedProgram& cached) { return cached.program == program; });
  if (found == programCache_.end()) return nullptr;
  // Most recently used first.
  std::rotate(programCache_.begin(), found, found + 1);
  return programCache_.front().pipeline;
}

// Does not look for a duplicate, because its caller has just missed in the cache. With eight
// programs held, a ninth pushes out the least recently used; a blender still drawing with that
// pipeline keeps it alive through its own shared pointer.
void KPMultiLayerBlender::cachePipeline(const std::string& program,
                                        std::shared_ptr<RenderPipelineState> pipeline) {
  programCache_.insert(programCache_.begin(), {program, std::move(pipeline)});
  if (programCache_.size() > kCachedPrograms) programCache_.pop_back();
}

// The alignment test, the build request and the draw all choose their picture here. They have to
// agree, because a program made for texel fetches is only right for the picture whose size was
// measured.
std::shared_ptr<KPMetalImage> KPMultiLayerBlender::imageToSample(const KPLayer& layer, bool forSave,
                                                                 plat::Size frame) const {
  const bool half = !forSave && useHalfSizeForLayerForFrameSize(layer, frame);
  // A layer's edit copy, while a tool draws one, is what the canvas shows.
  return half ? layer.halfImage() : layer.editedImage();
}

// Expects entries already checked for an image. It measures the picture that will be sampled, so
// switching between full and half size can change the alignment and with it the shape.
std::vector<bool> KPMultiLayerBlender::pixelAlignment(const Entries& layers, bool forSave,
                                                      const Quad& vertices,
                                                      const KPMetalImage& target) const {
  const plat::Size frame = target.size();
  std::vector<bool> aligned;
  for (const auto& layer : layers)
    aligned.push_back(KPPixelGrid::entryOnPixels(layer->blendInfo(), vertices, frame,
                                                 imageToSample(*layer, forSave, frame)->size()));
  return aligned;
}

// Answers true when half the picture still has more pixels than it covers on screen in both
// directions, so that the smaller image loses no visible detail.
bool KPMultiLayerBlender::useHalfSizeForLayerForFrameSize(const KPLayer& layer, plat::Size frameSize) const {
  const auto image = layer.image();
  // When the edited image differs from the stored one, a tool is at work and the half image would
  // not show its strokes.
  if (!image || layer.editedImage() != image || !layer.halfImage()) return false;
  const plat::Size canvas = baseSize_;
  const plat::Size picture = image->size();
  if (canvas.width <= 0 || canvas.height <= 0 || picture.height <= 0 || frameSize.width <= 0 ||
      frameSize.height <= 0)
    return false;
  // The first two margins narrow the frame and the last two shorten it; what is left is the area
  // the picture's proportions are compared with.
  const auto margins = KPFilterProjectorEnvironment::current()->canvasMargins();
  const float inner =
      float((frameSize.width - margins[0] - margins[1]) / (frameSize.height - margins[2] - margins[3]));
  // Canvas pixels per frame pixel, along the width if the picture is wider in proportion than the
  // inner area, else along the height. A canvas of 4000 by 3000 in a frame of 1000 by 750 without
  // margins gives 4.
  const double k = float(picture.width / picture.height) > inner ? canvas.width / frameSize.width
                                                                 : canvas.height / frameSize.height;
  const double zoom = KPCompositorEnvironment::current()->zoomScale();
  const oZBlendInfo& info = layer.blendInfo();
  // With k = 4, a 4000 by 3000 picture at scale 1 and zoom 1 covers 1000 by 750, less than its
  // half size of 2000 by 1500, so the half image serves. At zoom 2 it covers 2000 across, the
  // comparison is strict, and the full image is used.
  return picture.width * 0.5 > canvas.width * info.scale.width * zoom / k &&
         picture.height * 0.5 > canvas.height * info.scale.height * zoom / k;
}

// Refreshes the values that may change without a new program. Scales are divisors here, so an
// entry's width and height scale must not be zero.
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
  // For a target of 2048 by 1024 this gives 24 and then 24 / 2 = 12, so the checkerboard's cells
  // stay square whatever the target's proportions.
  fsUniforms_->aspect[0] = float(size.width / 1024 * 12);
  fsUniforms_->aspect[1] = float(fsUniforms_->aspect[0] / (size.width / size.height));
  fsUniforms_->forSave = forSave ? 1.0f : 0.0f;
  // Starts at 1 because the generated code calls no adjustment for the base. Slots of entries
  // without an adjustment keep what they held, and no generated call is given their start index.
  for (size_t i = 1; i < layers.size(); ++i) {
    if (auto adjustment = KPLayerAdjust::adjustmentForLayer(*layers[i]))
      adjustment->fillParamsIntoStartIndex(fsUniforms_->adjustParams, KPLayerAdjust::kParamCount * int(i));
  }
}

// Adds what the shape's own program reads beyond the common inputs: placements in vertex buffer 2,
// opacities in fragment buffer 1 and the entries' pictures from unit 1 on.
void KPMultiLayerBlender::encodeDraw(const Entries& layers, const std::shared_ptr<KPMetalImage>& mask,
                                     bool forSave, const Quad& vertices,
                                     const std::shared_ptr<CommandBuffer>& commandBuffer,
                                     const std::shared_ptr<KPMetalImage>& target) {
  encodeComposite("MLBlenderCE", mPipelineState_, mask, vertices, commandBuffer, target,
                  [&](RenderCommandEncoder& encoder) {
                    encoder.setVertexBytes(vsUniforms_.get(), sizeof(MLBlenderVSBuffer), 2);
                    encoder.setFragmentBytes(mLayerAlphas_.data(), sizeof(MLBlenderAlphaBuffer), 1);
                    const plat::Size frame = target->size();
                    for (size_t i = 0; i < layers.size(); ++i)
                      encoder.setFragmentTexture(imageToSample(*layers[i], forSave, frame)->texture(),
                                                 uint32_t(i + 1));
                  });
}

// Both programs draw through here, so they have to declare these common slots alike: corners and
// texture coordinates in vertex buffers 0 and 1, the fragment uniforms in buffer 0, the mask and
// its sampler at 0.
void KPMultiLayerBlender::encodeComposite(
    const char* label, const std::shared_ptr<RenderPipelineState>& pipeline,
    const std::shared_ptr<KPMetalImage>& mask, const Quad& vertices,
    const std::shared_ptr<CommandBuffer>& commandBuffer, const std::shared_ptr<KPMetalImage>& target,
    const std::function<void(RenderCommandEncoder&)>& bindProgramInputs) {
  const auto encoder = renderPass_ ? renderPass_ : openPass(label, commandBuffer, *target);
  if (!encoder) return;
  const plat::Size size = target->size();
  // A shared pass keeps the scissor of the draw before.
  if (scissorRect_ || renderPass_)
    encoder->setScissorRect(scissorRect_.value_or(Region{0, 0, uint32_t(size.width), uint32_t(size.height)}));
  encoder->setRenderPipelineState(pipeline);
  encoder->setVertexBytes(vertices.data(), sizeof(vertices), 0);
  encoder->setVertexBuffer(drawInverted_ ? mInvertedTextureBuffer_ : mTextureBuffer_, 0, 1);
  encoder->setFragmentBytes(fsUniforms_.get(), sizeof(MLBlenderFSBuffer), 0);
  encoder->setFragmentTexture(mask->texture(), 0);
  bindProgramInputs(*encoder);
  encoder->setFragmentSamplerState(mSampleState_, 0);
  encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
  // Only a pass opened here is ended here. A shared one belongs to whoever set it and may take
  // further draws.
  if (!renderPass_) encoder->endEncoding();
}

std::shared_ptr<RenderCommandEncoder> KPMultiLayerBlender::openPass(
    const char* label, const std::shared_ptr<CommandBuffer>& commandBuffer, const KPMetalImage& target) {
  RenderPassDescriptor pass;
  pass.colorAttachment.texture = target.texture();
  // Loading keeps the pixels outside the scissor rectangle or the quad, which a clear would wipe.
  pass.colorAttachment.loadAction = LoadAction::Load;
  auto encoder = commandBuffer->renderCommandEncoder(pass);
  if (encoder) encoder->setLabel(label);
  return encoder;
}

// Checks its input, settles which program draws, then writes uniforms and encodes. The order
// matters up to the choice of program, since each step reads members set by the one before.
bool KPMultiLayerBlender::
    blendLayersMaskIsNegativeMaskCurrentLayerForSaveCenterScaleBaseAspectVerticesCommandBufferOnTarget(
        const Entries& layers, const std::shared_ptr<KPMetalImage>& mask, bool isNegativeMask,
        int currentLayer, bool forSave, plat::Point, plat::Size, float baseAspect, const Quad& vertices,
        const std::shared_ptr<CommandBuffer>& commandBuffer, const std::shared_ptr<KPMetalImage>& target) {
  if (layers.empty() || int(layers.size()) > kMaxEntries) {
    plat::logError("KPMultiLayerBlender: {} entries; one program holds 1 to {}", layers.size(), kMaxEntries);
    return false;
  }
  // Done before anything is measured, because the alignment test and the half-size choice
  // dereference these images.
  for (const auto& layer : layers) {
    if (!layer || !layer->image() || !layer->image()->texture()) {
      plat::logError("KPMultiLayerBlender: an entry has no image");
      return false;
    }
  }
  if (!commandBuffer || !mask || !mask->texture() || !target || !target->texture()) return false;
  // Both alignments are part of the shape, so they must be set before the comparison below reads
  // them.
  pixelAligned_ = pixelAlignment(layers, forSave, vertices, *target);
  const size_t masked = currentLayer >= 0 && size_t(currentLayer) < layers.size() ? size_t(currentLayer) : 0;
  maskPixelAligned_ =
      KPPixelGrid::entryOnPixels(layers[masked]->blendInfo(), vertices, target->size(), mask->size());
  // A new shape abandons any wait for the former one's program. What follows either starts a new
  // wait or builds at once.
  if (recompilationNeededCurrentLayer(layers, currentLayer)) {
    pipelinesIntitialized_ = false;
    awaitedProgram_.clear();
    // The cheap tests come first, as standInReady may build a pipeline or queue a request.
    if (drawsStandIn_ && standInServes(layers) && standInReady()) {
      const std::string program = std::string(kProgramHeader) + generateShaderCodeForLayersMask(layers, mask);
      // On a hit nothing is awaited, and the call below generates the same text and takes the
      // pipeline from the cache.
      if (!cachedPipeline(program)) {
        awaitedProgram_ = program;
        requestAhead(program, layers, *mask, forSave, vertices, *target);
      }
    }
    if (awaitedProgram_.empty() && !initPipelinesMaskCurrentLayer(layers, mask, currentLayer)) return false;
  }
  // Asked on each draw while a program is awaited. The initialised flag is still clear from the
  // change of shape, so the call below really builds instead of returning early.
  if (!awaitedProgram_.empty() && KPProgramPrebuilder::shared().finished(awaitedProgram_)) {
    awaitedProgram_.clear();
    if (!initPipelinesMaskCurrentLayer(layers, mask, currentLayer)) return false;
  }
  drewStandIn_ = !awaitedProgram_.empty();
  if (drewStandIn_) {
    writeUniforms(layers, isNegativeMask, forSave, baseAspect, *target);
    writeShape(layers, int(masked), baseAspect);
    encodeStandIn(layers, mask, forSave, vertices, commandBuffer, target);
    return true;
  }
  // A shape whose build failed on an earlier draw arrives here unchanged and without a pipeline,
  // and is turned away again.
  if (!kppass::pipelineBuilt(mPipelineState_ != nullptr, "KPMultiLayerBlender")) return false;
  writeUniforms(layers, isNegativeMask, forSave, baseAspect, *target);
  encodeDraw(layers, mask, forSave, vertices, commandBuffer, target);
  return true;
}

bool KPMultiLayerBlender::standInServes(const Entries& layers) const {
  return std::none_of(layers.begin(), layers.end(),
                      [](const auto& layer) { return KPLayerAdjust::adjustmentForLayer(*layer) != nullptr; });
}

// Ready when built here, or once built ahead: its build here is then mostly
// a load from the driver's cache, so the stand-in's own code generation never
// delays a composite. Until then a new shape waits for its own program, as
// without the stand-in.
bool KPMultiLayerBlender::standInReady() {
  // The merge flag is compared because a pipeline built with the other wrapper would blend
  // differently; after a switch it is replaced below.
  if (standIn_->pipeline && standIn_->forMerge == useForMerge_) return true;
  const std::string& program = standInProgram(useForMerge_);
  // If the background build has not happened yet, it is asked for and this shape goes on with its
  // own program.
  if (!KPProgramPrebuilder::shared().built(program)) {
    requestStandInAhead();
    return false;
  }
  const ProgramBuild built = buildProgram(*context_->device(), program, kStandInStages);
  standIn_->pipeline = built.pipeline;
  standIn_->forMerge = useForMerge_;
  if (!standIn_->pipeline) plat::logError("KPMultiLayerBlender: no stand-in program: {}", built.error);
  return standIn_->pipeline != nullptr;
}

const std::string& KPMultiLayerBlender::standInProgram(bool merge) {
  static const auto make = [](bool withMerge) {
    std::string wrapper =
        withMerge ? kpcompositor::mergeBlendWrapperTemplate() : kpcompositor::topBlendWrapperTemplate();
    replaceAll(wrapper, "BLEND_FUNC_NAME(vec4 top, vec4 bottom, float alpha)",
               "blendAnyMode(vec4 top, vec4 bottom, float alpha, vec3 modeColor)");
    replaceAll(wrapper, "ACTUAL_BLEND_FUNC(top.rgb, bottom.rgb)", "modeColor");
    std::string program = std::string(kProgramHeader) + kpcompositor::multiLayerStandInTemplate();
    replaceAll(program, "BLEND_WRAPPER", wrapper);
    return program;
  };
  // Both texts are made on the first call and then live as long as the process, so the returned
  // reference stays valid and the text is the same at each request.
  static const std::string top = make(false);
  static const std::string merged = make(true);
  return merge ? merged : top;
}

// Asked for when the stand-in is switched on or its wrapper changes, so that
// it is usually ready by the first change of shape; asking again for a
// program built or queued there costs nothing.
void KPMultiLayerBlender::requestStandInAhead() const {
  if (!drawsStandIn_ || !context_ || !context_->device()) return;
  // Canvases are rarely a power of two on a side.
  std::vector<KPProgramPrebuilder::TextureUnit> textures;
  // Inclusive bound: unit 0 for the mask and 1 to 30 for the entries, 31 in all.
  for (uint32_t unit = 0; unit <= uint32_t(kMaxEntries); ++unit)
    textures.push_back({unit, PixelFormat::RGBA8Unorm, 3, 3});
  // Corners in clip coordinates, in the same order as the vertices of a real draw.
  constexpr Quad kWholeTarget{-1, -1, 1, -1, -1, 1, 1, 1};
  requestProgram(standInProgram(useForMerge_), kStandInStages, std::move(textures), kWholeTarget);
}

// Describes the draw to come with the real formats and sizes of its textures, mask first, so that
// the build ahead sees the same units the draw will bind.
void KPMultiLayerBlender::requestAhead(const std::string& program, const Entries& layers,
                                       const KPMetalImage& mask, bool forSave, const Quad& vertices,
                                       const KPMetalImage& target) const {
  const auto unit = [](uint32_t index, const Texture& texture) {
    return KPProgramPrebuilder::TextureUnit{index, texture.pixelFormat(), texture.width(), texture.height()};
  };
  std::vector<KPProgramPrebuilder::TextureUnit> textures{unit(0, *mask.texture())};
  for (size_t i = 0; i < layers.size(); ++i)
    textures.push_back(unit(uint32_t(i + 1), *imageToSample(*layers[i], forSave, target.size())->texture()));
  requestProgram(program, kOwnStages, std::move(textures), vertices);
}

// Copies the corners and coordinates into the request, so the caller's arrays need not outlive the
// call.
void KPMultiLayerBlender::requestProgram(const std::string& program, const ProgramStages& stages,
                                         std::vector<KPProgramPrebuilder::TextureUnit> textures,
                                         const Quad& vertices) {
  KPProgramPrebuilder::Request request;
  request.program = program;
  request.vertexFunction = stages.vertex;
  request.fragmentFunction = stages.fragment;
  request.textures = std::move(textures);
  request.sampler.minFilter = SamplerFilter::Linear;
  request.sampler.magFilter = SamplerFilter::Linear;
  request.corners.assign(vertices.begin(), vertices.end());
  request.textureCoordinates.assign(std::begin(kTextureCoordinates), std::end(kTextureCoordinates));
  KPProgramPrebuilder::shared().request(std::move(request));
}

std::array<double, 6> KPMultiLayerBlender::canvasToEntryMap(const oZBlendInfo& b, float baseAspect) {
  const double a = b.scale.width * baseAspect / b.scale.height;
  const double c = std::cos(double(-b.angle));
  const double s = std::sin(double(-b.angle));
  const double sx = 1 / b.scale.width;
  const double sy = 1 / b.scale.height;
  // Unturned, with scale 0.5 and offset 0.25, this is 2 * (0.25 - 0.5) - 0.5 = -1, so entry x = 2x
  // - 0.5: the entry spans canvas 0.25 to 0.75 and is centred.
  const double ox = sx * (b.offset.x - (1 - b.scale.width)) - 0.5;
  const double oy = sy * (b.offset.y - (1 - b.scale.height)) - 0.5;
  // The aspect in the sine terms makes up for both axes running from 0 to 1 over different
  // lengths; without it a turned entry that is not square would be skewed.
  return {c * sx, -s / a * sy, 0.5 + c * ox - s / a * oy, a * s * sx, c * sy, 0.5 + a * s * ox + c * oy};
}

// The masked index is zero-based here, unlike the number put into generated text. Each entry takes
// two rows, so 30 entries fill the 60 available.
void KPMultiLayerBlender::writeShape(const Entries& layers, int masked, float baseAspect) {
  shapeUniforms_->counts[0] = int32_t(layers.size());
  shapeUniforms_->counts[1] = masked;
  for (size_t i = 0; i < layers.size(); ++i) {
    const oZBlendInfo& b = layers[i]->blendInfo();
    const std::array<double, 6> map = canvasToEntryMap(b, baseAspect);
    float* x = shapeUniforms_->entries[2 * i];
    float* y = shapeUniforms_->entries[2 * i + 1];
    // The first three map values form the x row and the last three the y row, leaving the fourth
    // column free for opacity and mode.
    for (size_t k = 0; k < 3; ++k) {
      x[k] = float(map[k]);
      y[k] = float(map[3 + k]);
    }
    x[3] = b.alpha;
    y[3] = float(b.blendMode);
  }
}

// Relies on the list not being empty, which the draw has checked. With three entries, units 1 to 3
// get their own pictures and units 4 to 30 the first entry's.
void KPMultiLayerBlender::encodeStandIn(const Entries& layers, const std::shared_ptr<KPMetalImage>& mask,
                                        bool forSave, const Quad& vertices,
                                        const std::shared_ptr<CommandBuffer>& commandBuffer,
                                        const std::shared_ptr<KPMetalImage>& target) {
  const auto& pipeline = standIn_->pipeline;
  encodeComposite(
      "MLBlenderSI", pipeline, mask, vertices, commandBuffer, target, [&](RenderCommandEncoder& encoder) {
        encoder.setFragmentBytes(shapeUniforms_.get(), sizeof(MLBlenderShapeBuffer), 2);
        const plat::Size frame = target->size();
        // Units past the list are bound to the first entry: the program has them all.
        for (size_t i = 0; i < size_t(kMaxEntries); ++i)
          encoder.setFragmentTexture(
              imageToSample(*layers[i < layers.size() ? i : 0], forSave, frame)->texture(), uint32_t(i + 1));
      });
}
