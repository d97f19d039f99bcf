/*
 * Builds the perspective matrix that carries the layer's clip square onto four corners and hands
 * it to the vertex shader. For each frame the compose step takes the corners from the parameter
 * dictionary or, failing that, from mDefaultParams, turns them into a matrix and binds it. It then
 * remembers the corners, so a later frame without any repeats the last drawn shape.
 */
#include "effects/blur/KPFreeTransformFilter.h"

#include <algorithm>
#include <cmath>

#include "core/oZMatrix4x4.h"
#include "platform/gpu/RenderCommandEncoder.h"

KPFreeTransformFilter::KPFreeTransformFilter(std::shared_ptr<KPMetalContext> context)
    : KPFilterProjector(std::move(context)) {}

// Solves the projective map in closed form: x' = (a x + b y + c) / (g x + h y + i) and y' = (d x +
// e y + f) / (g x + h y + i). The nine terms share one free scale, which dividing by i removes.
// For the untransformed corners a, e and i all come to -16 and the other terms to 0, so the result
// is the identity.
KPFreeTransformFilter::Matrix KPFreeTransformFilter::rectToQuad(double X, double Y, double W, double H,
                                                                double x1, double y1, double x2, double y2,
                                                                double x3, double y3, double x4, double y4,
                                                                double* denominator) {
  const double y21 = y2 - y1, y32 = y3 - y2, y43 = y4 - y3, y14 = y1 - y4, y31 = y3 - y1, y42 = y4 - y2;
  const double a = -H * (x2 * x3 * y14 + x2 * x4 * y31 - x1 * x4 * y32 + x1 * x3 * y42);
  const double b = W * (x2 * x3 * y14 + x3 * x4 * y21 + x1 * x4 * y32 + x1 * x2 * y43);
  const double c = H * X * (x2 * x3 * y14 + x2 * x4 * y31 - x1 * x4 * y32 + x1 * x3 * y42) -
                   H * W * x1 * (x4 * y32 - x3 * y42 + x2 * y43) -
                   W * Y * (x2 * x3 * y14 + x3 * x4 * y21 + x1 * x4 * y32 + x1 * x2 * y43);
  const double d = H * (-x4 * y21 * y3 + x2 * y1 * y43 - x1 * y2 * y43 - x3 * y1 * y4 + x3 * y2 * y4);
  const double e = W * (x4 * y2 * y31 - x3 * y1 * y42 - x2 * y31 * y4 + x1 * y3 * y42);
  const double f = -(W * (x4 * (Y * y2 * y31 + H * y1 * y32) - x3 * (H + Y) * y1 * y42 + H * x2 * y1 * y43 +
                          x2 * Y * (y1 - y3) * y4 + x1 * Y * y3 * (y4 - y2)) -
                     H * X * (x4 * y21 * y3 - x2 * y1 * y43 + x3 * (y1 - y2) * y4 + x1 * y2 * (y4 - y3)));
  const double g = H * (x3 * y21 - x4 * y21 + (x2 - x1) * y43);
  const double h = W * (x4 * y31 - x2 * y31 + (x1 - x3) * y42);
  double i = W * Y * (x2 * y31 - x4 * y31 - x1 * y42 + x3 * y42) +
             H * (X * (x4 * y21 - x3 * y21 + x1 * y43 - x2 * y43) +
                  W * (x4 * y2 - x3 * y2 + x2 * y3 - x4 * y3 - x2 * y4 + x3 * y4));
  // Keeps the divisions below finite while holding the sign: 0.00003 becomes 0.0001, and exactly 0
  // becomes -0.0001. The map is then only approximate.
  if (std::abs(i) < kMinDenominator) i = i > 0 ? kMinDenominator : -kMinDenominator;
  if (denominator) *denominator = i;
  // With row vectors the translation sits in the last row, and the last column yields the w that
  // the perspective divide uses. The third row and column pass z through unchanged.
  return {a / i, d / i, 0, g / i,  //
          b / i, e / i, 0, h / i,  //
          0,     0,     1, 0,      //
          c / i, f / i, 0, 1};
}

KPFreeTransformFilter::Matrix KPFreeTransformFilter::computeTransform3D(const KPFreeTransformParams& p) {
  // The source is the whole clip square, from -1 to 1 on both axes. Corners go in as TL, TR, BL,
  // BR, row by row and not around the outline; swapping the last two would cross the
  // quadrilateral.
  return rectToQuad(-1, -1, 2, 2, p.TL_X, p.TL_Y, p.TR_X, p.TR_Y, p.BL_X, p.BL_Y, p.BR_X, p.BR_Y);
}

plat::Rect KPFreeTransformFilter::boundingBoxForQuad(plat::Point tr, plat::Point tl, plat::Point bl,
                                                     plat::Point br) {
  const double left = std::min({tr.x, tl.x, bl.x, br.x}), right = std::max({tr.x, tl.x, bl.x, br.x});
  const double top = std::min({tr.y, tl.y, bl.y, br.y}), bottom = std::max({tr.y, tl.y, bl.y, br.y});
  return {left, top, right - left, bottom - top};
}

KPFreeTransformParams KPFreeTransformFilter::currentParams() const {
  // A missing dictionary, a missing key and corners that fail to parse all end in the same
  // fallback.
  if (const auto params = getParamsCopy())
    if (const plat::Value* corners = params->find(kParamsKey))
      if (const auto parsed = KPFreeTransformParams::fromValue(*corners)) return *parsed;
  return mDefaultParams;
}

void KPFreeTransformFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                          const KPFilterProjectorInput&) {
  // Read once, so the corners remembered below are the ones this frame was drawn with.
  const KPFreeTransformParams params = currentParams();
  oZMatrix4x4 perspective;
  convertToGLMatrixToMat(computeTransform3D(params), perspective.getMatrix());
  const auto matrix = perspective.convertToMetal();
  // Index 4 has to match the buffer slot that the vertex shader declares for this matrix.
  encoder.setVertexBytes(matrix.data(), sizeof(matrix), 4);
  if (!(params == mDefaultParams)) mDefaultParams.copyFrom(params);
}
