/*
 * Keeps the process-wide view state of the canvas and converts points between the view and a
 * layer. The fitted canvas rectangle comes from the view bounds, the margins and the content size;
 * the current zoom turns it into the on-screen rectangle, and a layer's placement within that
 * gives the layer's normalised coordinates. Margins, zoom and linked views are each guarded by
 * their own mutex, so a calculation reads them one after another rather than as one snapshot. A
 * conversion for a missing layer yields nothing and leaves a record on disk, which the next
 * initialisation reports.
 */
#include "gpu/KPDataUIInterface.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

// Read or assign this only with sharedMutex() held. Being a function-local static, it is built on
// first use, whatever the order of static initialisation elsewhere.
std::shared_ptr<KPDataUIInterface>& sharedInstance() {
  static std::shared_ptr<KPDataUIInterface> instance;
  return instance;
}

std::filesystem::path resendFilePath() {
  return oZCommon::getLibraryPathForFileForSession(KPDataUIInterface::kResendFileName, false);
}

// Rectangles that merely touch count as disjoint: x ranges 0 to 10 and 10 to 20 give x0 = x1 = 10
// and an empty rectangle. The early return also keeps negative widths and heights from reaching
// callers.
plat::Rect intersection(const plat::Rect& a, const plat::Rect& b) {
  const double x0 = std::max(a.minX(), b.minX());
  const double y0 = std::max(a.minY(), b.minY());
  const double x1 = std::min(a.maxX(), b.maxX());
  const double y1 = std::min(a.maxY(), b.maxY());
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// The size of the canvas or, while only the current layer is viewed, of that
// layer's image; nothing when that image is missing.
std::optional<plat::Size> contentSize(oZAppData& appData) {
  const auto stack = appData.getLayerStack();
  if (!stack) return std::nullopt;
  if (appData.viewOnlyLayer()) {
    const auto layer = stack->getCurrentLayer();
    if (!layer || !layer->image()) return std::nullopt;
    return layer->image()->size();
  }
  // The bottom layer's image is only checked for presence here; the size itself comes from the
  // stack.
  const auto base = stack->layerAtIndex(0);
  if (!base || !base->image()) return std::nullopt;
  return stack->baseSize();
}

// Where a placement puts its unrotated rectangle inside the on-screen canvas.
struct PlacedRect {
  plat::Point origin;
  double width;
  double height;
};

// Offsets are fractions of the canvas counted from its right and bottom edges, hence the
// subtraction. With a 200 x 100 canvas at the origin, scale 0.5 and offset 0.25 on both axes, the
// rectangle is 100 x 50 and starts at x = 200 - 50 - 100 = 50, y = 100 - 25 - 50 = 25.
PlacedRect placeBlendInfo(const plat::Rect& canvas, const oZBlendInfo& info) {
  const double w = info.scale.width * canvas.width();
  const double h = info.scale.height * canvas.height();
  return {{canvas.x() + (canvas.width() - canvas.width() * info.offset.x - w),
           canvas.y() + (canvas.height() - canvas.height() * info.offset.y - h)},
          w,
          h};
}

}  // namespace

// ---- Creation ----

std::shared_ptr<KPDataUIInterface> KPDataUIInterface::getDataUIInterface() {
  {
    // The inner scope releases the lock before create() takes the same mutex; std::mutex is not
    // recursive, so holding it across the call would deadlock.
    std::lock_guard lock(sharedMutex());
    if (sharedInstance()) return sharedInstance();
  }
  return create();
}

// Each call makes a new instance and replaces the shared one; holders of the former instance keep
// it alive but no longer see the shared state.
std::shared_ptr<KPDataUIInterface> KPDataUIInterface::create() {
  auto instance = std::make_shared<KPDataUIInterface>(ConstructionKey{});
  {
    std::lock_guard lock(sharedMutex());
    sharedInstance() = instance;
  }
  // Runs after the instance is published and the lock released, so code reached from init() can
  // call getDataUIInterface() and get this same object instead of blocking or creating another.
  instance->init();
  return instance;
}

void KPDataUIInterface::init() {
  readSafeAreaInsets();
  useBlurTopBottomBars_ = oZCommon::isiPadProOrAbove() || oZCommon::isiPhone7OrAbove();
  reset();
  // shared_from_this() needs an owning shared_ptr, which is why this work sits in init() and not
  // in the constructor.
  oZAppData::getAppData()->registerAutorotateObject(shared_from_this());
  sendPendingDiagnostic();
}

void KPDataUIInterface::readSafeAreaInsets() {
  const auto window = plat::ui::Application::shared().keyWindow();
  const plat::ui::EdgeInsets insets = window ? window->screen().safeAreaInsets() : plat::ui::EdgeInsets{};
  const auto top = static_cast<float>(insets.top);
  const auto bottom = static_cast<float>(insets.bottom);
  // Without a top inset the default bar height stays; an inset of 47 gives 47 + 44 = 91.
  if (top > 0) topBarHeight_ = top + 44;
  // The bottom inset is added to the present height, so this function must run just once per
  // instance or the inset is counted twice.
  bottomBarHeight_ = bottomBarHeight_ + bottom;
  topMargin_ = top;
  bottomMargin_ = bottom;
}

// The previous run could not report a conversion for a missing layer; it
// left the record behind for this one.
void KPDataUIInterface::sendPendingDiagnostic() const {
  const auto path = resendFilePath();
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return;
  const auto record = plat::PropertyList::read(path);
  if (record && record->isDictionary()) {
    plat::Analytics::logEvent("no_layer_found", *record);
  } else {
    plat::logWarning("Unreadable diagnostic record {}", path.string());
  }
  // An unreadable record is removed too, otherwise the same warning would come back at every
  // start. If the removal itself fails, the record is simply handled again next time.
  std::filesystem::remove(path, error);
}

// ---- Margins and bars ----

float KPDataUIInterface::bottomBarHeight() const {
  const bool kova = oZAppData::getAppData()->isUIKova();
  return bottomBarHeight_ + (kova ? 36.0f : 0.0f);
}

// Margins are ordered left, right, top, bottom. Orientations 1 and 2 keep the bars above and
// below; 3 moves the top bar's space to the left side and the bottom bar's to the right, and any
// other value does the reverse. The two sides without bars get the fixed margin.
void KPDataUIInterface::preludeChangeOrientationTo(int64_t orientation) {
  const float f = kFixedMargin;
  const float top = topBarHeight_ + f;
  const float bottom = bottomBarHeight() + bottomStripHeight() + f;
  Margins margins;
  if (orientation == 1 || orientation == 2) {
    margins = {f, f, top, bottom};
  } else if (orientation == 3) {
    margins = {top, bottom, f, f};
  } else {
    margins = {bottom, top, f, f};
  }
  std::lock_guard lock(marginsMutex_);
  mMagins = margins;
}

KPDataUIInterface::Margins KPDataUIInterface::margins() const {
  std::lock_guard lock(marginsMutex_);
  return mMagins;
}

// ---- Zoom state ----

void KPDataUIInterface::pushZoomInfo(const KPZoomInfoRecord& record) {
  KPZoomInfo info;
  info.copyFrom(record);
  std::lock_guard lock(mZoomInfoLock);
  mZoomInfoStack.push_back(info);
}

// Despite the member's name this is a queue: records leave in the order they were pushed. When it
// is empty, the last record taken is returned again, so use hasPendingEvents() to tell a new
// record from a repeated one.
KPZoomInfoRecord KPDataUIInterface::popZoomInfo() {
  std::lock_guard lock(mZoomInfoLock);
  if (!mZoomInfoStack.empty()) {
    mLastZoomInfo = mZoomInfoStack.front().record();
    mZoomInfoStack.pop_front();
  }
  return mLastZoomInfo;
}

bool KPDataUIInterface::hasPendingEvents() const {
  std::lock_guard lock(mZoomInfoLock);
  return !mZoomInfoStack.empty();
}

KPZoomInfoRecord KPDataUIInterface::zoomInfo() const {
  std::lock_guard lock(mZoomInfoLock);
  return zoomInfo_;
}

// Sets the zoom that the canvas rectangles use. The queue is separate: pushing or popping records
// does not change this value.
void KPDataUIInterface::setZoomInfo(const KPZoomInfoRecord& record) {
  std::lock_guard lock(mZoomInfoLock);
  zoomInfo_ = record;
}

// ---- Links ----

std::shared_ptr<oZVirtualScrollView> KPDataUIInterface::scrollView() const {
  // The linked objects are held weakly, so this class never extends their lives. The getters
  // return null once the object is gone, and a non-null result keeps it alive while the caller
  // uses it.
  std::lock_guard lock(linksMutex_);
  return scrollView_.lock();
}

void KPDataUIInterface::setScrollView(std::weak_ptr<oZVirtualScrollView> view) {
  std::lock_guard lock(linksMutex_);
  scrollView_ = std::move(view);
}

std::shared_ptr<KPMetalImageView> KPDataUIInterface::imageView() const {
  std::lock_guard lock(linksMutex_);
  return imageView_.lock();
}

void KPDataUIInterface::setImageView(std::weak_ptr<KPMetalImageView> view) {
  std::lock_guard lock(linksMutex_);
  imageView_ = std::move(view);
}

std::shared_ptr<KPLayerVisualizer> KPDataUIInterface::layerVisualizer() const {
  std::lock_guard lock(linksMutex_);
  return layerVisualizer_.lock();
}

void KPDataUIInterface::setLayerVisualizer(std::weak_ptr<KPLayerVisualizer> visualizer) {
  std::lock_guard lock(linksMutex_);
  layerVisualizer_ = std::move(visualizer);
}

std::shared_ptr<KPCommonViewController> KPDataUIInterface::viewController() const {
  std::lock_guard lock(linksMutex_);
  return viewController_.lock();
}

void KPDataUIInterface::setViewController(std::weak_ptr<KPCommonViewController> controller) {
  std::lock_guard lock(linksMutex_);
  viewController_ = std::move(controller);
}

void KPDataUIInterface::setImageViewBoundsReader(std::function<plat::Rect()> reader) {
  std::lock_guard lock(linksMutex_);
  imageViewBounds_ = std::move(reader);
}

plat::Rect KPDataUIInterface::canvasViewBounds() const {
  std::function<plat::Rect()> reader;
  {
    std::lock_guard lock(linksMutex_);
    // The reader is copied under the lock and called after it is released, so it may use the link
    // getters and setters itself. With no reader set, the bounds are empty.
    reader = imageViewBounds_;
  }
  return reader ? reader() : plat::Rect{};
}

// ---- Canvas rectangles ----

plat::Rect KPDataUIInterface::getImageRect() const {
  const plat::Size view = canvasViewBounds().size;
  const auto content = contentSize(*oZAppData::getAppData());
  if (!content || content->width <= 0 || content->height <= 0) return {};
  if (view.width <= 0 || view.height <= 0) return {};
  const Margins m = margins();
  const auto contentAspect = static_cast<float>(content->width / content->height);
  // The margins only decide which axis is filled; the rectangle is then sized and centred on the
  // full view. It can therefore extend past the view on the other axis.
  const auto areaAspect = static_cast<float>((view.width - m[0] - m[1]) / (view.height - m[2] - m[3]));
  // Content wider than the free area fills the width: a 2:1 image in a 1000 x 800 view without
  // margins has aspect 2 against 1.25, so h = 500 and y = 150.
  if (contentAspect > areaAspect) {
    const auto h = static_cast<float>(view.width * content->height / content->width);
    return {0, (view.height - h) / 2, view.width, h};
  }
  const auto w = static_cast<float>(view.height * content->width / content->height);
  return {(view.width - w) / 2, 0, w, view.height};
}

// Zooming scales about the centre of the fitted rectangle, and the content offset then shifts that
// centre. A fit of (0, 150, 1000, 500) at scale 2 with no offset becomes (-500, -100, 2000, 1000).
plat::Rect KPDataUIInterface::getImageRectOnScreen() const {
  const plat::Rect fit = getImageRect();
  const KPZoomInfoRecord zoom = zoomInfo();
  const auto width = static_cast<float>(fit.width() * zoom.zoomScale);
  const auto height = static_cast<float>(fit.height() * zoom.zoomScale);
  return {zoom.contentOffset.x + fit.midX() - width / 2.0, zoom.contentOffset.y + fit.midY() - height / 2.0,
          width, height};
}

plat::Rect KPDataUIInterface::getImageRectOnScreenVisible() const {
  const plat::Size view = canvasViewBounds().size;
  const Margins m = margins();
  // The part of the view left free by the margins; a canvas lying wholly outside it gives an empty
  // rectangle.
  const plat::Rect inside{m[0], m[2], view.width - m[0] - m[1], view.height - m[2] - m[3]};
  return intersection(getImageRectOnScreen(), inside);
}

// ---- Conversions ----

plat::Point KPDataUIInterface::convertViewPointToBlendInfoPointForBlendInfo(plat::Point point,
                                                                            const oZBlendInfo& info) const {
  // Undoes the placement step by step: move to the rectangle's corner, rotate back about its
  // centre, then divide by its size. Rotation happens before the division because equal steps in x
  // and y are equal distances only in view units. For an unrotated 100 x 50 rectangle at (50, 25),
  // view point (100, 50) becomes (0.5, 0.5). Points outside the layer give values below 0 or above
  // 1.
  const PlacedRect placed = placeBlendInfo(getImageRectOnScreen(), info);
  const plat::Point local{point.x - placed.origin.x, point.y - placed.origin.y};
  const plat::Point unrotated =
      oZUtility::rotatePointWithMidPointWithAngle(local, {placed.width / 2, placed.height / 2}, -info.angle);
  return {unrotated.x / placed.width, unrotated.y / placed.height};
}

plat::Point KPDataUIInterface::convertBlendInfoPointToViewPointForBlendInfo(plat::Point point,
                                                                            const oZBlendInfo& info) const {
  // The exact reverse of the conversion above, so the steps run in opposite order: scale up,
  // rotate by the positive angle, then move to the corner. A change to one must be mirrored in the
  // other.
  const PlacedRect placed = placeBlendInfo(getImageRectOnScreen(), info);
  const plat::Point rotated = oZUtility::rotatePointWithMidPointWithAngle(
      {point.x * placed.width, point.y * placed.height}, {placed.width / 2, placed.height / 2}, info.angle);
  return {placed.origin.x + rotated.x, placed.origin.y + rotated.y};
}

std::optional<oZBlendInfo> KPDataUIInterface::blendInfoForLayer(int index) const {
  const auto appData = oZAppData::getAppData();
  const auto stack = appData->getLayerStack();
  const int count = stack ? stack->numberOfLayers() : 0;
  const auto layer = stack ? stack->layerAtIndex(index) : nullptr;
  if (!layer) {
    recordMissingLayer(index, count);
    return std::nullopt;
  }
  // While only the current layer is viewed, its own image fills the canvas, as in contentSize(),
  // so its stored placement must not be applied. The layer still has to exist, even though its
  // placement is then unused.
  return appData->viewOnlyLayer() ? oZBlendInfoMakeDefault() : layer->blendInfo();
}

// The record is kept at the path that sendPendingDiagnostic() reads during a later init(), which
// logs it under a different event name than the one used here.
void KPDataUIInterface::recordMissingLayer(int index, int count) const {
  const plat::Value record = plat::Value::dictionary({
      {"N", fmt::format("{}", count)},
      {"I", fmt::format("{}", index)},
      {"T", fmt::format("{}", oZAppData::getAppData()->currentMaskToolIndex())},
  });
  plat::logError("Point conversion for layer {} of {}", index, count);
  if (!plat::PropertyList::write(record, resendFilePath())) {
    plat::logWarning("Could not keep the diagnostic record {}", resendFilePath().string());
  }
  plat::Analytics::logEvent("no_layer_found_1", record);
}

std::optional<plat::Point> KPDataUIInterface::convertViewPointToLayerPointForLayer(plat::Point point,
                                                                                   int index) const {
  const auto info = blendInfoForLayer(index);
  if (!info) return std::nullopt;
  return convertViewPointToBlendInfoPointForBlendInfo(point, *info);
}

std::optional<plat::Point> KPDataUIInterface::convertLayerPointToViewPointForLayer(plat::Point point,
                                                                                   int index) const {
  const auto info = blendInfoForLayer(index);
  if (!info) return std::nullopt;
  return convertBlendInfoPointToViewPointForBlendInfo(point, *info);
}

std::optional<plat::Point> KPDataUIInterface::convertViewPointToBasePoint(plat::Point point) const {
  // Goes through the bottom layer's own placement, so the result is relative to that layer rather
  // than to the canvas when the two differ.
  return convertViewPointToLayerPointForLayer(point, 0);
}

std::optional<plat::Point> KPDataUIInterface::convertViewPointToCurrentLayerPoint(plat::Point point) const {
  const auto stack = oZAppData::getAppData()->getLayerStack();
  const int index = stack ? stack->currentLayerIndex() : -1;
  // No stack or no current layer is treated as an ordinary state: it returns nothing without the
  // diagnostic record that a failed lookup by index would write.
  if (index < 0) return std::nullopt;
  return convertViewPointToLayerPointForLayer(point, index);
}

std::optional<plat::Point> KPDataUIInterface::convertCurrentLayerPointToViewPoint(plat::Point point) const {
  const auto stack = oZAppData::getAppData()->getLayerStack();
  const int index = stack ? stack->currentLayerIndex() : -1;
  if (index < 0) return std::nullopt;
  return convertLayerPointToViewPointForLayer(point, index);
}
