/*
 * Paints and erases strokes by stamping a brush tip along line segments into the alpha channel of
 * a render target. The setters fix the point size and build the tip image, which must exist before
 * a stroke can show. Each stroke call first records its segment in the brush command, then expands
 * it into dab centres and draws them in batches, each on its own command buffer. A replay sends
 * recorded segments through the same expansion and drawing without recording them again. Tip,
 * point size and erase flag are shared state that drawing reads, so the replay saves and restores
 * them.
 */
#include "brushes/KPImageBrusher.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "features/KPSelectionSettings.h"
#include "gpu/KPCompositorEnvironment.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"

using plat::gpu::BlendFactor;

namespace {

// Where the stack and the current layer put the layer on the canvas.
struct LayerGeometry {
  plat::Size base;
  plat::Size scale;
  plat::Size layerImage;
};

// Without a stack or a current layer the geometry keeps its default sizes, which
// computeForegroundAspect answers with an aspect of 1 when a height is 0.
LayerGeometry currentLayerGeometry() {
  LayerGeometry geometry;
  const auto appData = oZAppData::getAppData();
  const auto stack = appData ? appData->getLayerStack() : nullptr;
  const auto layer = stack ? stack->getCurrentLayer() : nullptr;
  if (!stack || !layer) return geometry;
  geometry.base = stack->baseSize();
  geometry.scale = layer->blendInfo().scale;
  if (layer->image()) geometry.layerImage = layer->image()->size();
  const auto environment = KPCompositorEnvironment::current();
  // A layer viewed alone fills the canvas with its own image at scale 1, so the stack's base size
  // and the layer's scale must not enter the sums.
  if (environment && environment->viewOnlyLayer()) {
    geometry.base = geometry.layerImage;
    geometry.scale = {1, 1};
  }
  return geometry;
}

// The dab-quad extent sent beside the point size: half the dab in clip space
// and whether the dabs go out as quads.
struct QuadExtent {
  float halfWidth = 0;
  float halfHeight = 0;
  float asQuad = 0;
  // Brings the struct to four floats, 16 bytes, sent whole to the vertex stage.
  float padding = 0;
};

}  // namespace

// The settings may be null, in which case the app's selection settings are used. No tip is built
// here: one of the brush setters has to run before the first stroke.
KPImageBrusher::KPImageBrusher(const std::shared_ptr<KPMetalImage>& /*image*/,
                               std::shared_ptr<KPMetalImage> target,
                               std::shared_ptr<KPSelectionSettings> settings)
    : context_(KPMetalContext::defaultContext()),
      settings_(settings ? std::move(settings) : oZAppData::getAppData()->selectionSettings()),
      inFlightSemaphore_(std::make_shared<plat::Semaphore>(1)),
      mRenderTarget(std::move(target)),
      brushCommand(std::make_unique<oZBrushCommand>()) {
  // Two floats per dab, so the largest batch of strokePointArrayCount fits without growing the
  // buffer.
  mVertexBuffer.reserve(2 * kMaxDabsPerDraw);
  initPipeline();
}

KPImageBrusher::~KPImageBrusher() = default;

void KPImageBrusher::initPipeline() {
  mSampleState = kppass::makeLinearClampSampler(*context_, "ImageBrusher");
  kppass::PipelineRequest request{"ImageBrusher", "image_brusher_vertex_shader",
                                  "image_brusher_fragment_shader"};
  // Both pipelines write alpha alone, so the RGB factors below have no effect on the target and
  // its colour survives every stroke.
  request.writeMask = plat::gpu::ColorWriteMask::Alpha;
  request.blendingEnabled = true;
  request.sourceRGBBlendFactor = BlendFactor::SourceAlpha;
  request.destinationRGBBlendFactor = BlendFactor::OneMinusSourceAlpha;
  // Drawing adds the source alpha: 0.2 over a target alpha of 0.5 gives 0.7. Overlapping dabs
  // therefore build up.
  request.sourceAlphaBlendFactor = BlendFactor::One;
  request.destinationAlphaBlendFactor = BlendFactor::One;
  std::string error;
  mPipelineStateDraw = kppass::makeRenderPipeline(*context_, request, error);
  if (!mPipelineStateDraw) plat::logError("Error occurred : {}", error);
  // The same request is reused for erasing, with its write mask. The source adds nothing and the
  // target is scaled by one minus the source alpha: 0.2 over 0.5 leaves 0.4.
  request.sourceRGBBlendFactor = BlendFactor::Zero;
  request.sourceAlphaBlendFactor = BlendFactor::Zero;
  request.destinationRGBBlendFactor = BlendFactor::OneMinusSourceAlpha;
  request.destinationAlphaBlendFactor = BlendFactor::OneMinusSourceAlpha;
  mPipelineStateErase = kppass::makeRenderPipeline(*context_, request, error);
  if (!mPipelineStateErase) plat::logError("Error occurred : {}", error);
}

// Hard brushes get full strength and smooth ones less: smoothness 0 gives 1, 0.5 gives 0.515 and 1
// gives 0.03. At 0.03 the tip's peak alpha is 7 of 255, so a soft brush needs many overlapping
// dabs to cover.
float KPImageBrusher::pressureForSmoothness(float smoothness, bool soft) {
  if (soft) return 0.03f;
  return static_cast<float>((1.0 - static_cast<double>(smoothness)) * 0.97 + 0.03);
}

void KPImageBrusher::updateBrushForZoomAndCanvasSize(float zoom, plat::Size canvasSize) {
  setBrushPointSizeAndAspect(
      getPointSizeForScreenSizeWithZoomScaleAndCanvasSize(settings_->paintBrushSize(), zoom, canvasSize),
      computeForegroundAspect());
}

// Call this again after a change of smoothness or softness. Drawing uses the tip built here, while
// each stroke records the settings of its own moment, and a replay matches only if the two agree.
void KPImageBrusher::setBrushPointSizeAndAspect(float pointSize, float aspect) {
  const float smoothness = settings_->paintBrushSmoothness();
  const float pressure = pressureForSmoothness(smoothness, settings_->paintBrushIsSoft() != 0);
  mPointSize = pointSize;
  mFGAspect = aspect;
  createBrushWithSmoothnessAndPressurePointSizeAndAspect(smoothness, pressure, mPointSize, mFGAspect);
}

// Tells how much wider the layer is shown than its image is: a 500 x 500 image shown at 1000 x 500
// gives 2. tipImage narrows the tip by this factor so that it looks round on the canvas.
float KPImageBrusher::computeForegroundAspect() const {
  const LayerGeometry g = currentLayerGeometry();
  if (g.layerImage.height == 0 || g.base.height == 0 || g.scale.height == 0) return 1;
  const double shown = (g.base.width * g.scale.width) / (g.base.height * g.scale.height);
  return static_cast<float>(shown / (g.layerImage.width / g.layerImage.height));
}

// Converts a brush size on screen to target pixels along the axis that limits the fit: height when
// the base is narrower than the room between the margins, else width. With a 1000 x 1000 base, a
// 1000 x 500 canvas, no margins, zoom 2, scale 1 and a 2000 x 2000 target, size 50 gives inner 50
// and a result of 100.
float KPImageBrusher::getPointSizeForScreenSizeWithZoomScaleAndCanvasSize(float size, float zoom,
                                                                          plat::Size canvasSize) const {
  const LayerGeometry g = currentLayerGeometry();
  const plat::Size targetSize = mRenderTarget ? mRenderTarget->size() : plat::Size{};
  const float a = computeForegroundAspect();
  const auto ui = KPDataUIInterface::getDataUIInterface();
  const KPDataUIInterface::Margins m = ui ? ui->margins() : KPDataUIInterface::Margins{};
  const double s = size;
  const double z = zoom;
  const float baseAspect = static_cast<float>(g.base.width / g.base.height);
  const double room = (canvasSize.width - m[0] - m[1]) / (canvasSize.height - m[2] - m[3]);
  if (baseAspect < room) {
    // tipImage shortens the ellipse to a times the sprite's height when a is below 1, so the
    // sprite grows by 1 / a to keep the wanted height. The width branch does the same for an
    // aspect above 1.
    const double k = a < 1 ? 1.0 / a : 1.0;
    const auto inner = static_cast<float>(g.base.height * s * k / z / canvasSize.height);
    return static_cast<float>(targetSize.height * inner / g.base.height / g.scale.height);
  }
  const double k = std::max(static_cast<double>(a), 1.0);
  const auto inner = static_cast<float>(g.base.width * s * k / z / canvasSize.width);
  return static_cast<float>(targetSize.width * inner / g.base.width / g.scale.width);
}

int KPImageBrusher::isPointInEllipseXYSmoothnessPressure(plat::Rect rect, int x, int y, float smoothness,
                                                         float pressure) {
  const auto w = static_cast<float>(rect.size.width);
  const auto h = static_cast<float>(rect.size.height);
  // Scaling x by h / w turns the ellipse into a circle of radius h / 2, so one squared distance
  // decides.
  const float r = h / w;
  const float cx = static_cast<float>(rect.origin.x) + w / 2;
  const float cy = static_cast<float>(rect.origin.y) + h / 2;
  const float dx = r * (static_cast<float>(x) - cx);
  const float dy = static_cast<float>(y) - cy;
  const float d2 = dx * dx + dy * dy;
  const float r2 = h * h / 4;
  if (d2 >= r2) return 0;
  const int peak = static_cast<int>(pressure * 255);
  // Smoothness sets how much of the squared radius keeps the peak. At 0 every inside point returns
  // at the next test, so the division by r2 - inner, then 0, is not reached.
  const float inner = r2 * (1 - smoothness);
  if (d2 < inner) return peak;
  // The fall-off is linear in the squared distance. In a 100 x 100 rect with smoothness 0.5 and
  // pressure 1, the point (90, 50) has d2 1600 between 1250 and 2500 and gives 183.
  return static_cast<int>(static_cast<float>(peak) - (d2 - inner) * static_cast<float>(peak) / (r2 - inner));
}

std::shared_ptr<oZImage> KPImageBrusher::tipImage(float smoothness, float pressure, float pointSize,
                                                  float aspect) {
  auto image = std::make_shared<oZImage>(kTipSide, kTipSide);
  image->fillWithColor(oZRGBAColor{{0, 0, 0, 0}});
  // A point size of 2 or less gets the tip with every channel 0.
  if (pointSize <= 2) return image;
  const double side = kTipSide;
  // The ellipse touches the tip's edges along one axis and is centred along the other: aspect 2
  // halves its width and leaves a quarter of the side free on the left and right.
  const double dx = aspect >= 1 ? (side - side / aspect) / 2 : 0;
  const double dy = aspect >= 1 ? 0 : (side - side * aspect) / 2;
  const plat::Rect ellipse{{dx, dy}, {side - 2 * dx, side - 2 * dy}};
  for (int y = 0; y < kTipSide; ++y) {
    for (int x = 0; x < kTipSide; ++x) {
      const int v = isPointInEllipseXYSmoothnessPressure(ellipse, x, y, smoothness, pressure);
      const auto low = static_cast<uint8_t>(v);
      // Alpha carries the coverage and RGB its complement. The casts back to a byte are needed
      // because ~ works on a promoted int.
      image->setPixelAndAlphaXY(oZRGBAColor{{static_cast<uint8_t>(~low), static_cast<uint8_t>(~low),
                                             static_cast<uint8_t>(~low), low}},
                                x, y);
    }
  }
  return image;
}

void KPImageBrusher::createBrushWithSmoothnessAndPressurePointSizeAndAspect(float smoothness, float pressure,
                                                                            float pointSize, float aspect) {
  // Replaces the tip instead of writing into it, so executeBrushCommand can hold the old one and
  // put it back.
  mBrushImage = KPMetalImage::createWithImage(*tipImage(smoothness, pressure, pointSize, aspect));
}

void KPImageBrusher::strokeFromPointToPoint(plat::Point from, plat::Point to) {
  recordStrokesFromToPointEndStroke(from, to, false);
  doStrokeFromPointToPoint(from, to);
}

void KPImageBrusher::endStrokeFromPointToPoint(plat::Point from, plat::Point to) {
  recordStrokesFromToPointEndStroke(from, to, true);
  doStrokeFromPointToPoint(from, to);
}

// Ends are stored as fractions of the target, x 250 of 1000 as 0.25, but the point size stays in
// target pixels. The stored brushPressure is not what a replay draws with: it derives the pressure
// again from smoothness and softness.
void KPImageBrusher::recordStrokesFromToPointEndStroke(plat::Point from, plat::Point to, bool endStroke) {
  const plat::Size size = mRenderTarget->size();
  oZBrushInstruction instruction;
  instruction.strokePoint1 = {from.x / size.width, from.y / size.height};
  instruction.strokePoint2 = {to.x / size.width, to.y / size.height};
  instruction.isEndStroke = endStroke;
  instruction.brushSize = settings_->paintBrushSize();
  instruction.brushSmoothness = settings_->paintBrushSmoothness();
  instruction.brushPressure = settings_->paintBrushPressure();
  instruction.brushColor = currentColor_;
  instruction.pointSize = mPointSize;
  instruction.isErase = isErase_;
  instruction.fgAspect = mFGAspect;
  instruction.brushIsSoft = settings_->paintBrushIsSoft() != 0;
  brushCommand->addInstruction(instruction);
}

void KPImageBrusher::addPointsFromToPointOnArray(plat::Point from, plat::Point to,
                                                 std::vector<float>& points) const {
  const plat::Size size = mRenderTarget->size();
  // Image rows run down and clip space runs up, so y is flipped before the steps are laid out.
  const double y1 = size.height - from.y;
  const double y2 = size.height - to.y;
  // Dabs lie a twentieth of the point size apart, but at least 1 and at most 10 pixels, measured
  // along the longer axis. Point size 60 from x 100 to 130 gives step 3 and 10 dabs, at 100, 103
  // and so on to 127.
  const double step = std::clamp(static_cast<double>(mPointSize) / 20, 1.0, 10.0);
  const int n = std::max(1, static_cast<int>(std::max(std::abs(to.x - from.x), std::abs(y2 - y1)) / step));
  const double startX = std::trunc(from.x);
  const double startY = std::trunc(y1);
  const double ix = (std::trunc(to.x) - startX) / n;
  const double iy = (std::trunc(y2) - startY) / n;
  const auto width = static_cast<float>(size.width);
  const auto height = static_cast<float>(size.height);
  double x = startX;
  double y = startY;
  // The end point gets no dab, since the next segment starts there and a second dab would add its
  // alpha twice. A tap with equal ends still gets one dab, as n is at least 1.
  for (int k = 0; k < n; ++k) {
    const double dabX = k == 0 ? x : std::round(x);
    const double dabY = k == 0 ? y : std::round(y);
    points.push_back(2 * static_cast<float>(dabX) / width - 1);
    points.push_back(2 * static_cast<float>(dabY) / height - 1);
    x += ix;
    y += iy;
  }
}

void KPImageBrusher::doStrokeFromPointToPoint(plat::Point from, plat::Point to) {
  // The ends go through the recorded fractions, as the replay reads them, so
  // that a replay places every dab on the same pixel.
  const plat::Size size = mRenderTarget->size();
  const auto recorded = [&](plat::Point p) {
    // The round trip can land a hair below a whole number, and the truncation in
    // addPointsFromToPointOnArray would turn that into a neighbouring pixel.
    return plat::Point{p.x / size.width * size.width, p.y / size.height * size.height};
  };
  std::vector<float> points;
  addPointsFromToPointOnArray(recorded(from), recorded(to), points);
  strokePointArrayCount(points.data(), static_cast<int>(points.size() / 2));
}

// The count is in dabs of two floats each, hence the doubled offsets below. A count of 0 submits
// nothing.
void KPImageBrusher::strokePointArrayCount(const float* points, int count) {
  for (int first = 0; first < count; first += kMaxDabsPerDraw) {
    const int batch = std::min(kMaxDabsPerDraw, count - first);
    kppass::runOnOwnCommandBuffer(*context_, {"ImageBrusherCB", inFlightSemaphore_, nullptr, nullptr, false},
                                  [&](const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
                                    mVertexBuffer.assign(points + 2 * first, points + 2 * (first + batch));
                                    encodeDraw(commandBuffer, batch);
                                  });
  }
}

void KPImageBrusher::encodeDraw(const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer, int count) {
  const auto& pipeline = isErase_ ? mPipelineStateErase : mPipelineStateDraw;
  if (!kppass::pipelineBuilt(pipeline != nullptr, "KPImageBrusher") || !mBrushImage || !mRenderTarget) return;
  plat::gpu::RenderPassDescriptor pass;
  pass.colorAttachment.texture = mRenderTarget->texture();
  // Load keeps the dabs of earlier batches and strokes, which a clear would wipe.
  pass.colorAttachment.loadAction = plat::gpu::LoadAction::Load;
  pass.colorAttachment.clearColor = {0, 0, 0, 0};
  auto encoder = commandBuffer->renderCommandEncoder(pass);
  if (!encoder) return;
  encoder->setLabel("ImageBrusherCE");
  encoder->setRenderPipelineState(pipeline);
  encoder->setVertexBytes(mVertexBuffer.data(), mVertexBuffer.size() * sizeof(float), 0);
  encoder->setVertexBytes(&mPointSize, sizeof(mPointSize), 1);
  // Point sprites stop at the device's largest point size; bigger dabs go out
  // as quads, which the vertex stage builds around the same centres.
  const uint32_t largest = context_->device() ? context_->device()->limits().maxPointSize : 0;
  const plat::Size size = mRenderTarget->size();
  QuadExtent extent;
  extent.asQuad = mPointSize > static_cast<float>(largest) ? 1.0f : 0.0f;
  // Clip space spans 2, so size over width is already the half extent: 100 pixels on a target 400
  // wide give 0.25 to either side of the centre.
  extent.halfWidth = mPointSize / static_cast<float>(size.width);
  extent.halfHeight = mPointSize / static_cast<float>(size.height);
  encoder->setVertexBytes(&extent, sizeof(extent), 2);
  encoder->setFragmentTexture(mBrushImage->texture(), 0);
  encoder->setFragmentSamplerState(mSampleState, 0);
  if (extent.asQuad > 0)
    encoder->drawPrimitives(plat::gpu::PrimitiveType::TriangleStrip, 0, 4, static_cast<uint32_t>(count));
  else
    encoder->drawPrimitives(plat::gpu::PrimitiveType::Point, 0, static_cast<uint32_t>(count));
  encoder->endEncoding();
}

// Fills the target with the current colour at alpha 0, ready for strokes that raise alpha alone.
// The recorded instruction marks where a later replay begins.
void KPImageBrusher::clearCanvas() {
  oZBrushInstruction instruction;
  instruction.clearCanvas = true;
  brushCommand->addInstruction(instruction);
  mRenderTarget->fillWithColorRedGreenBlueAlphaChannels(currentColor_[0] / 255.0f, currentColor_[1] / 255.0f,
                                                        currentColor_[2] / 255.0f, 0, 15);
}

// Counts recorded instructions, clears included, not whole strokes. A single instruction that ends
// a stroke counts as 0.
int KPImageBrusher::getNumStrokes() const {
  const auto& instructions = brushCommand->getInstructions();
  if (instructions.size() == 1 && instructions.front().isEndStroke) return 0;
  return static_cast<int>(instructions.size());
}

namespace {

// The parameters one run of the replay is drawn with; a segment with any
// other value starts a new run.
struct ReplayRun {
  // Colour is not part of the comparison because the pipelines do not write it, so segments that
  // differ only in colour share a run.
  float smoothness = 0;
  float size = 0;
  float pointSize = 0;
  bool soft = false;
  float aspect = 0;
  bool erase = false;

  static ReplayRun of(const oZBrushInstruction& i) {
    return {i.brushSmoothness, i.brushSize, i.pointSize, i.brushIsSoft, i.fgAspect, i.isErase};
  }
  friend bool operator==(const ReplayRun&, const ReplayRun&) = default;
};

}  // namespace

// Draws through strokePointArrayCount, which records nothing, so replaying this brusher's own
// command does not change the history being read.
void KPImageBrusher::executeBrushCommand(const oZBrushCommand& command) {
  const auto savedTip = mBrushImage;
  const float savedPointSize = mPointSize;
  const bool savedErase = isErase_;
  const auto& history = command.getInstructions();
  if (history.empty()) return;
  // Only what follows the last clear can still show. The clear itself is not carried out here: the
  // target must already be in its cleared state.
  size_t start = 0;
  for (size_t i = history.size(); i-- > 0;) {
    if (history[i].clearCanvas) {
      start = i;
      break;
    }
  }
  const plat::Size size = mRenderTarget->size();
  std::optional<ReplayRun> run;
  std::vector<float> points;
  const auto flush = [&] {
    if (!run) return;
    isErase_ = run->erase;
    applyStrokeWithSmoothnessPressurePointSizeAspect(points, run->smoothness,
                                                     pressureForSmoothness(run->smoothness, run->soft),
                                                     run->pointSize, run->aspect);
    points.clear();
  };
  for (size_t i = start; i < history.size(); ++i) {
    const auto& instruction = history[i];
    if (instruction.clearCanvas) continue;
    const ReplayRun segmentRun = ReplayRun::of(instruction);
    // The gathered points belong to the previous run, so they must be drawn before run changes.
    // Segments A, A, B become one draw call sequence for both A and another for B.
    if (run && !(*run == segmentRun)) flush();
    run = segmentRun;
    // The dab spacing depends on mPointSize, so it is set before the segment is expanded, and
    // after the flush, which leaves the old run's size in it.
    mPointSize = run->pointSize;
    addPointsFromToPointOnArray(
        {instruction.strokePoint1.x * size.width, instruction.strokePoint1.y * size.height},
        {instruction.strokePoint2.x * size.width, instruction.strokePoint2.y * size.height}, points);
  }
  // Draws the last run, which no change of parameters has flushed; a history with nothing after
  // its last clear draws nothing.
  flush();
  mBrushImage = savedTip;
  mPointSize = savedPointSize;
  isErase_ = savedErase;
}

// Leaves its own point size and tip in place, so the caller has to restore them.
// strokePointArrayCount splits each replay batch further if it exceeds kMaxDabsPerDraw.
void KPImageBrusher::applyStrokeWithSmoothnessPressurePointSizeAspect(const std::vector<float>& points,
                                                                      float smoothness, float pressure,
                                                                      float pointSize, float aspect) {
  mPointSize = pointSize;
  createBrushWithSmoothnessAndPressurePointSizeAndAspect(smoothness, pressure, pointSize, aspect);
  const int count = static_cast<int>(points.size() / 2);
  for (int first = 0; first < count; first += kReplayBatch)
    strokePointArrayCount(points.data() + 2 * first, std::min(kReplayBatch, count - first));
}
