/*
 * Turns the panel's two amounts into a squeezed vertex grid and publishes it as mesh parameters. A
 * change goes from publishParams through schedule to a worker, where runJobs places the grid
 * lines, publishes the strip and asks the main queue for a redraw. Layout must have made the grid
 * first, since schedule drops every job until then. Selection changes rebuild the weights off to
 * the side, and the worker picks them up before its next job. The job flag, the held final job and
 * the weight hand-over share one lock.
 */
#include "effects/blur/KPResizeView.h"

#include <algorithm>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "effects/stylise/KPGradientToolView.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMeshFilter.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/Color.h"

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

// 1 - 0.95 x the largest alpha of each of `count` lines (columns when
// `acrossX`); lines beyond the mask count as unselected.
std::vector<float> lineWeights(const oZImage* mask, int count, bool acrossX) {
  // Each line starts at full weight, so a missing mask protects nothing. A largest alpha of 255
  // gives 1 - 0.95 = 0.05 and one of 128 gives about 0.52, so even a fully selected line keeps a
  // little weight.
  std::vector<float> weights(size_t(std::max(count, 0)), 1.0f);
  if (!mask || mask->isEmpty()) return weights;
  const int lines = acrossX ? mask->width() : mask->height();
  const int along = acrossX ? mask->height() : mask->width();
  for (int line = 0; line < std::min(lines, count); ++line) {
    uint8_t largest = 0;
    for (int k = 0; k < along; ++k)
      largest = std::max(largest, acrossX ? mask->getPixelY(line, k)[3] : mask->getPixelY(k, line)[3]);
    weights[size_t(line)] = 1 - KPResizeView::kProtection * (float(largest) / 255);
  }
  return weights;
}

}  // namespace

KPResizeView::KPResizeView(plat::Rect frame) : KPToolView(frame) {
  setBackgroundColor(plat::graphics::Color::clear());
}

KPResizeView::~KPResizeView() {
  store()->resetResize();
}

bool KPResizeView::processing() const {
  std::lock_guard lock(jobLock_);
  return processing_;
}

std::pair<float, float> KPResizeView::lastDeltas() const {
  std::lock_guard lock(jobLock_);
  return {mLastDeltaX, mLastDeltaY};
}

std::vector<float> KPResizeView::weightsX() const {
  std::lock_guard lock(jobLock_);
  return mMaskWeightsX;
}

std::vector<float> KPResizeView::weightsY() const {
  std::lock_guard lock(jobLock_);
  return mMaskWeightsY;
}

// The layer's size on screen: an image shown 400 wide with a layer scale of 0.5 gives 200. Without
// the data interface it is zero.
plat::Size KPResizeView::getImageRect() const {
  const auto ui = KPDataUIInterface::getDataUIInterface();
  if (!ui) return {0, 0};
  const plat::Rect rect = ui->getImageRectOnScreen();
  const oZBlendInfo placement = KPGradientToolView::layerPlacement();
  return {rect.size.width * placement.scale.width, rect.size.height * placement.scale.height};
}

void KPResizeView::layoutSubviews() {
  initMesh();
}

void KPResizeView::initMesh() {
  // Layout can run many times; the grid is built on the first pass only, so later passes keep its
  // squeezed state.
  if (mGrid) return;
  const plat::Size shown = getImageRect();
  const auto [x, y] = KPMeshGrid::sizeForShownSize(shown.width, shown.height);
  mGrid = std::make_unique<KPMeshGrid>(x, y);
  initWeights();
  {
    // No job can have been scheduled before the grid existed, so the first weights are moved
    // straight into use instead of waiting for a worker.
    std::lock_guard lock(jobLock_);
    mMaskWeightsX = std::move(pendingWeightsX_);
    mMaskWeightsY = std::move(pendingWeightsY_);
    weightsPending_ = false;
  }
  store()->setFinalChange(true);
  convertPointToGLPoints(true);
}

void KPResizeView::initWeights() {
  if (!mGrid) return;
  // The mask is scanned before the lock is taken, so a running job is held up only for the two
  // moves below.
  auto x = lineWeights(mMask.get(), mGrid->pointsX(), true);
  auto y = lineWeights(mMask.get(), mGrid->pointsY(), false);
  std::lock_guard lock(jobLock_);
  pendingWeightsX_ = std::move(x);
  pendingWeightsY_ = std::move(y);
  weightsPending_ = true;
}

void KPResizeView::initMask() {
  const auto selection = oZAppData::getAppData()->selectionTarget();
  if (!selection) return;
  plat::Size size = oZUtility::getMaxSizeForMaxDimArbitrarySize(kMaskMaxSide, selection->size());
  size = {size.width + 1, size.height + 1};
  const auto copy = KPMetalImage::createWithSize(size);
  if (!copy) return;
  copy->copyImage(selection);
  auto pixels = copy->getPixelRepresentation();
  // A failed or empty read keeps the previous mask and weights, and also keeps the longer side
  // used as a divisor below from being zero.
  if (!pixels || pixels->isEmpty()) return;
  bool transparent = false;
  for (int y = 0; y < pixels->height() && !transparent; ++y)
    for (int x = 0; x < pixels->width() && !transparent; ++x) transparent = pixels->getPixelY(x, y)[3] < 255;
  if (transparent) {
    // The blur amount grows as the mask shrinks: a longer side of 513 gives about 10, one of 257
    // about 20.
    pixels->stackBlurOnlyAlpha(kMaskBlurScale / std::max(pixels->width(), pixels->height()));
    mMask = std::move(pixels);
  } else {
    mMask.reset();  // everything selected protects nothing
  }
  initWeights();
}

void KPResizeView::maskToolsWillStart() {
  // Publishes with both amounts at 0. The job is final, so if a worker is busy it is held rather
  // than dropped.
  schedule({0, 0, true});
}

void KPResizeView::maskToolsDone() {
  if (!oZAppData::getAppData()->selectionTarget()) return;
  // The weights must be pending before the job is scheduled, so that the job, whether started now
  // or held, picks them up.
  initMask();
  Job job = jobFromStore();
  job.final = true;
  schedule(job);
}

KPResizeView::Job KPResizeView::jobFromStore() {
  const auto settings = store();
  return {settings->resizeHorizontal(), settings->resizeVertical(), settings->finalChange()};
}

void KPResizeView::publishParams() {
  schedule(jobFromStore());
}

void KPResizeView::schedule(Job job) {
  if (!mGrid) return;
  {
    std::lock_guard lock(jobLock_);
    if (processing_) {
      // There is one slot, so a newer final job replaces an older one. If B and then C arrive as
      // final jobs while A runs, only C follows A.
      if (job.final) pendingFinal_ = job;
      return;
    }
    // Set under the same lock as the check above, so two callers cannot both start a worker on the
    // one grid.
    processing_ = true;
  }
  // The queued block does not keep the view alive: if the view is gone when the block starts, the
  // job is skipped, and otherwise the locked pointer holds it until the jobs end.
  const std::weak_ptr<KPResizeView> weakSelf = std::static_pointer_cast<KPResizeView>(shared_from_this());
  plat::DispatchQueue::global().async([weakSelf, job] {
    if (const auto view = weakSelf.lock()) view->runJobs(job);
  });
}

void KPResizeView::runJobs(Job job) {
  for (;;) {
    {
      std::lock_guard lock(jobLock_);
      // Weights are swapped here, before the grid is placed, because compressAndPublish reads them
      // without the lock.
      if (weightsPending_) {
        mMaskWeightsX = std::move(pendingWeightsX_);
        mMaskWeightsY = std::move(pendingWeightsY_);
        weightsPending_ = false;
      }
    }
    compressAndPublish(job);
    std::lock_guard lock(jobLock_);
    mLastDeltaX = job.horizontal;
    mLastDeltaY = job.vertical;
    // Looking for a held job and clearing processing_ happen under one lock. With a gap between
    // them, a final job could be stored just after the check and then sit there with no worker to
    // run it.
    if (!pendingFinal_) {
      processing_ = false;
      return;
    }
    job = *pendingFinal_;
    pendingFinal_.reset();
  }
}

void KPResizeView::compressAndPublish(const Job& job) {
  mGrid->placeOnLines(KPMeshGrid::packedAxis(mMaskWeightsX, job.horizontal),
                      KPMeshGrid::packedAxis(mMaskWeightsY, job.vertical));
  convertPointToGLPoints(job.final);
  // The redraw request goes to the main queue because this runs on a worker. It captures nothing
  // of the view, so it still works after the view is released.
  plat::DispatchQueue::main().async([] {
    if (const auto ui = KPDataUIInterface::getDataUIInterface()) ui->setNeedsRender(true);
  });
}

void KPResizeView::convertPointToGLPoints(bool highResolution) {
  const double now = clockNow();
  // A passing change that comes too soon after the last publish moves the grid but sends nothing;
  // a final change skips this limit, so the resting state gets out.
  if (!highResolution && (now - mLastPublishTime) * 1000 < kDefaultPublishIntervalMs) return;
  mLastPublishTime = now;
  const std::vector<float> strip = mGrid->strip(true);
  plat::Value params = plat::Value::dictionary();
  params[KPMeshFilter::kVerticesKey] = plat::Value::data(strip.data(), strip.size() * sizeof(float));
  // This counts floats, not vertices.
  params[KPMeshFilter::kVerticesCountKey] = int64_t(strip.size());
  params[KPMeshFilter::kHighResSizeXKey] = mGrid->highResSizeX();
  params[KPMeshFilter::kHighResSizeYKey] = mGrid->highResSizeY();
  params[KPMeshFilter::kLowResSizeXKey] = mGrid->highResSizeX();
  params[KPMeshFilter::kLowResSizeYKey] = mGrid->highResSizeY();
  params[KPMeshFilter::kUseHighResolutionKey] = highResolution;
  params[KPMeshFilter::kParamIDKey] = ++mParamID;
  pushParams(std::move(params));
}
