/*
 * Builds and runs the draw that the concrete filters specialise. Construction makes a sampler and
 * takes a pipeline from a process-wide cache. The image overloads unwrap to textures, the
 * own-buffer run wraps the command-buffer run, and that last one encodes the draw, calling
 * updateVertices and then updateUniforms so that subclasses supply their part. A counter shared
 * with the completion handlers records the state for crash reports.
 */
#include "gpu/KPMTLFilter.h"

#include <mutex>
#include <vector>

#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "platform/foundation/CrashReporter.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/CommandBuffer.h"

using namespace plat::gpu;

namespace {
const std::string kLabelPrefix = "MTLFlt: ";

// The crash reporter writes its file on every change; passes run many times a
// frame with the same state, so only changes are handed on.
void reportPassState(int debugCount) {
  // Starts at -2, a value no filter stores in its counter (they use -1 to 2), so the first report
  // is handed on. The exchange compares and replaces in one step, so threads reporting the same
  // state at once do not both write it.
  static std::atomic<int> lastReported{-2};
  if (lastReported.exchange(debugCount) != debugCount)
    plat::CrashReporter::setCustomKey("crash_filter_semaphore", plat::Value(debugCount));
}

// Images make their own copy filters, often for one pass (a read-back's
// fence, a half-size copy); linking and compiling the same program for each
// cost more than the pass on a software GPU. The program depends only on the
// context and the shaders, so filters of one kind share it while any of them
// lives (held weakly: the cache never outlives the GPU objects it names).
std::shared_ptr<RenderPipelineState> sharedPipeline(const std::shared_ptr<KPMetalContext>& context,
                                                    const std::string& name,
                                                    const std::string& fragmentShader, std::string& error) {
  struct Entry {
    std::weak_ptr<KPMetalContext> context;
    std::string name;
    std::string fragmentShader;
    std::weak_ptr<RenderPipelineState> pipeline;
  };
  // Held through the lookup and the build, so two filters of one kind made on different threads do
  // not both compile the program.
  static std::mutex mutex;
  static std::vector<Entry> entries;
  std::lock_guard lock(mutex);
  // Dropping dead entries first keeps the list from growing as contexts and filters come and go.
  std::erase_if(entries,
                [](const Entry& entry) { return entry.context.expired() || entry.pipeline.expired(); });
  for (const Entry& entry : entries) {
    if (entry.context.lock() != context || entry.name != name || entry.fragmentShader != fragmentShader)
      continue;
    // The last owner may release the pipeline without taking this mutex, so it can expire even
    // after the sweep above; the search then goes on and a new one is built.
    if (auto pipeline = entry.pipeline.lock()) return pipeline;
  }
  auto pipeline = kppass::makeRenderPipeline(
      *context, {kLabelPrefix + name, "filter_basic_vertex_shader", fragmentShader}, error);
  // A failed build is not remembered, so the next filter of this kind tries again.
  if (pipeline) entries.push_back({context, name, fragmentShader, pipeline});
  return pipeline;
}

}  // namespace

KPMTLFilter::KPMTLFilter(const std::string& fragmentShader, const std::string& name,
                         std::shared_ptr<KPMetalContext> context)
    : metalContext_(std::move(context)), name_(name) {
  debugCount_->store(0);
  // Without a context or device the sampler and pipeline stay null; hasPipeline() tells the
  // caller.
  if (metalContext_ && metalContext_->device()) {
    sampleState_ = kppass::makeLinearClampSampler(*metalContext_, kLabelPrefix + name_);
    buildPipeline(fragmentShader);
  }
  debugCount_->store(1);
}

KPMTLFilter::~KPMTLFilter() {
  // Completion handlers hold their own reference to the counter, so it can outlive the filter.
  debugCount_->store(-1);
}

void KPMTLFilter::buildPipeline(const std::string& fragmentShader) {
  std::string error;
  renderPipeline_ = sharedPipeline(metalContext_, name_, fragmentShader, error);
  if (!renderPipeline_) plat::logError("Unexpected error : {}", error);
}

// Mask 5 (1 + 4) gives {1, 0, 1, 0} and 15 gives four ones; bits above 8 are ignored.
std::array<float, 4> KPMTLFilter::channelSelection(int channels) {
  return {(channels & 1) ? 1.0f : 0.0f, (channels & 2) ? 1.0f : 0.0f, (channels & 4) ? 1.0f : 0.0f,
          (channels & 8) ? 1.0f : 0.0f};
}

void KPMTLFilter::updateVertices(Quad&) {}

void KPMTLFilter::updateUniforms(RenderCommandEncoder&) {}

void KPMTLFilter::filterImageOnTarget(const std::shared_ptr<KPMetalImage>& source,
                                      const std::shared_ptr<KPMetalImage>& target) {
  // A null image is passed on as a null texture: a missing source is allowed, a missing target
  // makes the encoding step return.
  filterTextureOnTarget(source ? source->texture() : nullptr, target ? target->texture() : nullptr);
}

void KPMTLFilter::filterImageOnTargetCommandBuffer(const std::shared_ptr<KPMetalImage>& source,
                                                   const std::shared_ptr<KPMetalImage>& target,
                                                   const std::shared_ptr<CommandBuffer>& commandBuffer) {
  filterTextureOnTargetCommandBuffer(source ? source->texture() : nullptr,
                                     target ? target->texture() : nullptr, commandBuffer);
}

void KPMTLFilter::filterTextureOnTarget(const std::shared_ptr<Texture>& source,
                                        const std::shared_ptr<Texture>& target) {
  if (!metalContext_) return;
  reportPassState(debugCount_->load());
  // The handler captures the counter rather than `this`. The encoding callback captures the
  // arguments by reference, so it has to run before this call returns. weak_from_this().lock() is
  // null for a filter not owned by a shared_ptr, and nothing then keeps the pass alive.
  kppass::runOnOwnCommandBuffer(*metalContext_,
                                {kLabelPrefix + name_, inFlightSemaphore_, weak_from_this().lock(),
                                 [debugCount = debugCount_] { debugCount->store(2); }, waitForCompletion_},
                                [&](const std::shared_ptr<CommandBuffer>& commandBuffer) {
                                  filterTextureOnTargetCommandBuffer(source, target, commandBuffer);
                                });
}

void KPMTLFilter::filterTextureOnTargetCommandBuffer(const std::shared_ptr<Texture>& source,
                                                     const std::shared_ptr<Texture>& target,
                                                     const std::shared_ptr<CommandBuffer>& commandBuffer) {
  if (!commandBuffer || !target) return;
  // Each run starts from a fresh copy of the constant quad, so a mirroring override does not undo
  // its own flip on the next run.
  Quad vertices = kQuadPositions;
  updateVertices(vertices);
  kppass::encodeQuadDraw(*commandBuffer, target,
                         {name_, renderPipeline_, source, sampleState_, vertices, kInvertedTextureCoordinates,
                          [this](RenderCommandEncoder& encoder) { updateUniforms(encoder); }, scissor_});
}
