/*
 * Joins two flows that meet in mCameraImage. Camera callbacks draw into that image and ask for a
 * render; the render pass then binds it, or the pass's own input when there is no image or no
 * permission. The same pass polls the store's request flags, so a button press takes effect only
 * when a frame is composed. The pause flag holds back live frames but not the still, and
 * frameCaptured alone decides whether the filter counts as dirty.
 */
#include "effects/stylise/KPCameraFillFilter.h"

#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "effects/stylise/KPCameraAccess.h"
#include "effects/stylise/KPCameraCapturer.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/gpu/RenderCommandEncoder.h"

namespace {

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

void requestRender() {
  if (const auto ui = KPDataUIInterface::getDataUIInterface()) ui->setNeedsRender(true);
}

// Reads a one-shot request and clears it.
bool take(bool (oZFeatureSettingsStore::*get)() const, void (oZFeatureSettingsStore::*set)(bool)) {
  // Clearing on a successful read makes each request act once, however many frames are composed
  // afterwards.
  const auto settings = store();
  if (!((*settings).*get)()) return false;
  ((*settings).*set)(false);
  return true;
}

}  // namespace

KPCameraFillFilter::KPCameraFillFilter(std::shared_ptr<KPMetalContext> context)
    : KPColorToolFilter(sizeof(float), context),
      mTextureCache(context),
      mStillCache(context),
      mCameraPass(context) {
  orientation = KPCameraFitting::currentStatusBarOrientation();
  plat::NotificationCenter::defaultCenter().addObserver(
      this, oZAppData::kDeviceOrientationDidChangeNotification, nullptr,
      [this](const plat::Notification&) { deviceOrientationDidChange(); });
}

KPCameraFillFilter::~KPCameraFillFilter() {
  // The observer's block captures a bare this, so it must not outlive the filter.
  plat::NotificationCenter::defaultCenter().removeObserver(this);
}

void KPCameraFillFilter::initUniformBuffers() {
  KPColorToolFilter::initUniformBuffers();
  // The filter's resources are made here, once: the camera starts with them.
  startCamera();
}

void KPCameraFillFilter::deviceOrientationDidChange() {
  orientation = KPCameraFitting::currentStatusBarOrientation();
}

void KPCameraFillFilter::startCamera() {
  // Lets go of the old capturer before another is opened; its destructor stops the device.
  mCamera.reset();
  const auto state = KPCameraAccess::check(plat::media::CameraPosition(cameraPosition_));
  if (state == KPCameraAccess::State::NoCamera) {
    KPCameraAccess::tellUser(state);
    // With no image the pass falls back to the layer, and with frameCaptured false there is
    // nothing to apply.
    mCameraImage.reset();
    frameCaptured = false;
    requestRender();
    return;
  }
  const auto self = std::static_pointer_cast<KPCameraFillFilter>(shared_from_this());
  // Denied access is not stopped above: create() then returns null, so any use of mCamera must
  // allow for that.
  mCamera = KPCameraCapturer::create(cameraPosition_, std::weak_ptr<KPCameraDelegate>(self));
}

void KPCameraFillFilter::captureFrameAndPauseCamera() {
  pause = true;
  if (mCamera) mCamera->captureStillImage();
}

std::shared_ptr<KPLayer> KPCameraFillFilter::followCurrentLayer() {
  const auto current = oZAppData::getAppData()->getCurrentLayer();
  const auto last = mLastLayer.lock();
  if (last && last != current) {
    last->setEditedImage(nullptr);
    // The image has the size of the previous layer, so it is dropped and the next draw makes one
    // that fits.
    mCameraImage.reset();
  }
  mLastLayer = current;
  return current;
}

void KPCameraFillFilter::drawOnCameraImage(const std::shared_ptr<KPMetalImage>& camera, plat::Size size,
                                           bool isStill) {
  const auto layer = followCurrentLayer();
  if (!camera || !layer || !layer->image()) return;
  if (!mCameraImage)
    mCameraImage =
        KPMetalImage::createWithSizeAndUsage(layer->image()->size(), KPMetalImage::kReadWriteRenderUsage);
  mCameraPass.drawMetalTexture({camera, size, layer->image(), mCameraImage, isStill, cameraPosition_,
                                KPCameraFitting::currentCase(orientation)});
  requestRender();
}

void KPCameraFillFilter::processNewCameraFrame(const plat::media::CameraFrame& frame) {
  // A 1920 x 1080 frame is passed on as 1080 x 1920.
  if (pause || !store()->cameraFillHasPermission()) return;
  // The frame turned to portrait: its height across, its width down.
  drawOnCameraImage(mTextureCache.imageForFrame(frame), {double(frame.height), double(frame.width)}, false);
}

void KPCameraFillFilter::processStillImage(const plat::media::CameraFrame& still) {
  // There is no pause check here, because the still is requested just after pause is set. Its
  // width and height are also not exchanged, unlike those of a live frame.
  drawOnCameraImage(mStillCache.imageForFrame(still), {double(still.width), double(still.height)}, true);
}

// The order matters when several flags are set in one frame: reset comes last, so together with a
// snap it leaves the camera live and nothing captured.
void KPCameraFillFilter::actOnRequests() {
  using Store = oZFeatureSettingsStore;
  if (take(&Store::cameraFillTakeSnap, &Store::setCameraFillTakeSnap)) {
    captureFrameAndPauseCamera();
    frameCaptured = true;
  }
  if (take(&Store::cameraFillSwapCamera, &Store::setCameraFillSwapCamera)) {
    cameraPosition_ = cameraPosition_ == 1 ? 2 : 1;
    startCamera();
  }
  if (take(&Store::cameraFillReset, &Store::setCameraFillReset)) {
    resumeCamera();
    frameCaptured = false;
  }
}

void KPCameraFillFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                       const KPFilterProjectorInput& input) {
  const bool permitted = store()->cameraFillHasPermission();
  // The picture is chosen before the requests are handled. A swap may drop mCameraImage, but this
  // shared pointer keeps the chosen image for the pass being encoded.
  const auto picture = permitted && mCameraImage ? mCameraImage : input.inputImage;
  actOnRequests();
  // The block is a single float, matching the size given to the base constructor; change both
  // together.
  const float amount = 1.0f;
  bindBlock(encoder, &amount, sizeof(amount));
  encoder.setFragmentTexture(picture->texture(), 1);
}
