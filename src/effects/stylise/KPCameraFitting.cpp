/*
 * Works out which part of a camera picture fills a target without distortion, and which texture
 * corner goes to which corner of the target. Both still() and live() first cut a centred window to
 * the target's aspect ratio, then order its corners to turn or mirror the picture. The orientation
 * case that live() needs comes from caseFor(), fed by the app's orientation and one derived from
 * the screen's shape.
 */
#include "effects/stylise/KPCameraFitting.h"

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

struct Window {
  float uLo, uHi, vLo, vHi;
};

// A size without height counts as square, which avoids dividing by zero.
float ratio(const plat::Size& size) {
  return float(size.height > 0 ? size.width / size.height : 1.0);
}

// u across the full width when `fullU`, else the centred span of half-width `half`.
Window window(bool fullU, float half) {
  if (fullU) return {0, 1, float(0.5 - double(half)), float(0.5 + double(half))};
  return {float(0.5 - double(half)), float(0.5 + double(half)), 0, 1};
}

using Corner = std::array<float, 2>;

// Flattens the corners to u, v pairs in the order top left, top right, bottom left, bottom right.
KPCameraFitting::Coordinates corners(Corner tl, Corner tr, Corner bl, Corner br) {
  return {tl[0], tl[1], tr[0], tr[1], bl[0], bl[1], br[0], br[1]};
}

}  // namespace

KPCameraFitting::Coordinates KPCameraFitting::still(plat::Size target, plat::Size camera, int position) {
  const float t = ratio(target), c = ratio(camera);
  const float a = float(double(t) * 0.5 / double(c)), b = float(double(c) * 0.5 / double(t));
  // The longer side is cropped. A square target (t = 1) and a 4:3 camera give a = 0.5 / 1.333 =
  // 0.375, so u runs from 0.125 to 0.875 and v stays full.
  const Window w = t <= c ? window(false, a) : window(true, b);
  // Exchanging uLo and uHi mirrors the front camera's picture left to right.
  if (position == kFront) return corners({w.uHi, w.vLo}, {w.uLo, w.vLo}, {w.uHi, w.vHi}, {w.uLo, w.vHi});
  return corners({w.uLo, w.vLo}, {w.uHi, w.vLo}, {w.uLo, w.vHi}, {w.uHi, w.vHi});
}

KPCameraFitting::Coordinates KPCameraFitting::live(plat::Size target, plat::Size camera, int position,
                                                   KPCameraCase orientationCase) {
  const bool portrait = orientationCase == KPCameraCase::P || orientationCase == KPCameraCase::U;
  const float t = ratio(target), c = ratio(camera);
  const float k = portrait ? c : float(1.0 / double(c));
  const float a = float(double(t) * 0.5 / double(k)), b = float(double(k) * 0.5 / double(t));
  Window w{};
  // In portrait the texture lies on its side, with v running across the target, so the axis to
  // crop is the opposite of the landscape one. A 1080 x 1920 camera on a square target gives k =
  // 0.5625 and b = 0.28125: u runs from about 0.219 to 0.781 and v stays full.
  if (portrait)
    w = k >= t ? window(true, a) : window(false, b);
  else
    w = k >= t ? window(false, a) : window(true, b);
  const Corner lolo{w.uLo, w.vLo}, lohi{w.uLo, w.vHi}, hilo{w.uHi, w.vLo}, hihi{w.uHi, w.vHi};
  const bool front = position == kFront;
  // The front camera uses the back camera's corners mirrored: left and right change places in P
  // and U, top and bottom in X and Y.
  switch (orientationCase) {
    case KPCameraCase::P:
      return front ? corners(lolo, lohi, hilo, hihi) : corners(lohi, lolo, hihi, hilo);
    case KPCameraCase::U:
      return front ? corners(hihi, hilo, lohi, lolo) : corners(hilo, hihi, lolo, lohi);
    case KPCameraCase::X:
      return front ? corners(lohi, hihi, lolo, hilo) : corners(lolo, hilo, lohi, hihi);
    case KPCameraCase::Y:
      return front ? corners(hilo, lolo, hihi, lohi) : corners(hihi, lohi, hilo, lolo);
  }
  return {};
}

std::optional<KPCameraCase> KPCameraFitting::caseFor(bool phone, int appOrientation,
                                                     int statusBarOrientation) {
  // On a phone the app's orientation wins when it is 1, 3 or 4; other values, such as 0, fall
  // through to the status bar's.
  if (phone) {
    if (appOrientation == 1) return KPCameraCase::P;
    if (appOrientation == 3) return KPCameraCase::X;
    if (appOrientation == 4) return KPCameraCase::Y;
  }
  switch (statusBarOrientation) {
    case 1:
      return KPCameraCase::P;
    case 2:
      return KPCameraCase::U;
    case 3:
      // On a phone the landscape numbers run opposite to the app's: app orientation 3 gives X, but
      // status bar 3 gives Y.
      return phone ? KPCameraCase::Y : KPCameraCase::X;
    case 4:
      return phone ? KPCameraCase::X : KPCameraCase::Y;
    default:
      return std::nullopt;
  }
}

int KPCameraFitting::statusBarOrientationForScreen(plat::Size screen) {
  // Only 3 or 1 can result, and a square screen counts as 1.
  return screen.width > screen.height ? 3 : 1;
}

int KPCameraFitting::currentStatusBarOrientation() {
  const auto window = plat::ui::Application::shared().keyWindow();
  return window ? statusBarOrientationForScreen(window->screen().bounds().size) : 1;
}

std::optional<KPCameraCase> KPCameraFitting::currentCase(int statusBarOrientation) {
  const auto app = oZAppData::getAppData();
  // Without app data the orientation is passed as 0, which leaves the choice to the status bar
  // value.
  return caseFor(oZCommon::isInterfaceiPhone(), app ? int(app->currentOrientation()) : 0,
                 statusBarOrientation);
}
