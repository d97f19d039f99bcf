#pragma once

// Where the camera picture lands on a layer: the crop window of the camera
// texture (aspect fill) and which corner of it goes to each corner of the
// target, as eight texture coordinates in the vertex order top-left,
// top-right, bottom-left, bottom-right (u across the texture, v down its
// rows). The front camera is always the mirror of the back camera.
//
// Stills are drawn upright. Live frames are turned by the case that the
// orientation gives: P portrait, U upside down, X and Y the two landscapes
// (X is the upright picture of a landscape desktop's webcam). t is the
// target's width over height, c the camera's; A = t / 2 / k, B = k / 2 / t
// with k the aspect the case uses.

#include <array>
#include <optional>

#include "platform/graphics/Geometry.h"

enum class KPCameraCase { P, U, X, Y };

class KPCameraFitting {
 public:
  using Coordinates = std::array<float, 8>;
  static constexpr int kBack = 1;
  static constexpr int kFront = 2;

  static Coordinates still(plat::Size target, plat::Size camera, int position);
  static Coordinates live(plat::Size target, plat::Size camera, int position, KPCameraCase orientationCase);
  // The case of an orientation value: on a phone the application's
  // orientation (1, 3, 4) first, else the status bar's; nothing outside the
  // table.
  static std::optional<KPCameraCase> caseFor(bool phone, int appOrientation, int statusBarOrientation);
  // The status-bar orientation of a screen of that size: 3 landscape, 1 portrait.
  static int statusBarOrientationForScreen(plat::Size screen);
  // The key window's screen's; portrait without a window.
  static int currentStatusBarOrientation();
  // The case for the editor now, with the status-bar orientation an owner keeps.
  static std::optional<KPCameraCase> currentCase(int statusBarOrientation);
};
