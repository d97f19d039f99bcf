/*
 * Holds and deforms the warp's points. mMesh is the working copy the brushes change in place,
 * mRest the fixed layout, and mLastMesh the copy that restoreSnapshot returns to; all three are x,
 * y pairs of equal length in the order given by indexForXY. Brushes take positions as layer
 * fractions and scale them by the shown size to measure distance. strip and writeStep only read
 * mMesh, while readStep replaces it whole or leaves it alone.
 */
#include "effects/blur/KPMeshGrid.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "effects/light/KPShadowMaker.h"
#include "platform/foundation/Log.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The shorter side's points: the rounded proportion, made odd.
int shorterSidePoints(double shorter, double longer) {
  const float proportion = float(shorter * KPMeshGrid::kLongSidePoints / longer);
  long points = std::lround(proportion);
  // For a 600 x 400 layer, 400 x 513 / 600 = 342 becomes 343. An odd count lets every second
  // point, starting at 0, end exactly on the last one.
  if (points % 2 == 0) ++points;
  return int(std::clamp<long>(points, 1, KPMeshGrid::kLongSidePoints));
}

}  // namespace

std::pair<int, int> KPMeshGrid::sizeForShownSize(double width, double height) {
  // Written as a negation so that NaN is caught along with zero and negative sizes.
  if (!(width > 0) || !(height > 0)) return {kLongSidePoints, kLongSidePoints};
  if (width > height) return {kLongSidePoints, shorterSidePoints(height, width)};
  return {shorterSidePoints(width, height), kLongSidePoints};
}

// At least two points a side, because the steps divide by the count less one.
KPMeshGrid::KPMeshGrid(int pointsX, int pointsY)
    : mMeshSizeX(std::max(pointsX, 2)), mMeshSizeY(std::max(pointsY, 2)) {
  mRest.resize(size_t(mMeshSizeX) * size_t(mMeshSizeY) * 2);
  const float stepX = 1.0f / float(mMeshSizeX - 1);
  const float stepY = 1.0f / float(mMeshSizeY - 1);
  for (int row = 0; row < mMeshSizeY; ++row)
    for (int column = 0; column < mMeshSizeX; ++column) {
      const size_t i = size_t(indexForXY(column, row)) * 2;
      mRest[i] = float(column) * stepX;
      mRest[i + 1] = float(row) * stepY;
    }
  initializeVertices();
}

// Counts points, not floats, hence the doubling at the callers. Only the upper end is clamped;
// column and row must not be negative.
int KPMeshGrid::indexForXY(int column, int row) const {
  return std::min(column, mMeshSizeX - 1) + mMeshSizeX * std::min(row, mMeshSizeY - 1);
}

plat::Point KPMeshGrid::point(int column, int row) const {
  const size_t i = size_t(indexForXY(column, row)) * 2;
  return {mMesh[i], mMesh[i + 1]};
}

plat::Point KPMeshGrid::restPoint(int column, int row) const {
  const size_t i = size_t(indexForXY(column, row)) * 2;
  return {mRest[i], mRest[i + 1]};
}

bool KPMeshGrid::atRest() const {
  // An exact comparison: a point brushed back to almost its rest position still counts as moved.
  return mMesh == mRest;
}

void KPMeshGrid::initializeVertices() {
  mMesh = mRest;
  mLastMesh = mRest;
}

void KPMeshGrid::movePointsFromToPoint(plat::Point a, plat::Point b, plat::Size shown, double radius,
                                       double zoom, const oZImage* mask) {
  // Zooming in shrinks the brush by the cube root of the zoom: at zoom 8, a radius of 150 becomes
  // 75.
  if (zoom > 1) radius /= std::pow(zoom, 1.0 / 3.0);
  const float r = float(radius);
  const float w = float(shown.width), h = float(shown.height);
  float dx = float(kBrushDisplacement) * float(b.x - a.x);
  float dy = float(kBrushDisplacement) * float(b.y - a.y);
  // The shorter side's movement is scaled by the aspect: on a 300 x 600 layer, a drag of 0.1
  // across gives 0.04, then 0.02.
  if (w <= h)
    dx *= w / h;
  else
    dy *= h / w;
  const bool masked = mask && mask->width() > 0 && mask->height() > 0;
  for (size_t i = 0; i < mMesh.size(); i += 2) {
    const float vx = mMesh[i], vy = mMesh[i + 1];
    const float ex = float(w * (float(a.x) - vx)), ey = float(h * (float(a.y) - vy));
    const float d2 = ex * ex + ey * ey;
    // Also skips every point when r is 0, so the 1 / r below never divides by zero.
    if (!(d2 < r * r)) continue;
    float weight = 1;
    if (masked) {
      // The mask is sampled where the point lies now. The clamp handles vx = 1, which would give a
      // column of width, and points pushed outside 0..1.
      const int column = std::clamp(int(std::floor(vx * float(mask->width()))), 0, mask->width() - 1);
      const int row = std::clamp(int(std::floor(vy * float(mask->height()))), 0, mask->height() - 1);
      weight = float(255 - mask->getPixelY(column, row)[3]) * (1.0f / 255);
    }
    // The squared cosine gives 1 at the centre, 0.5 at half the radius and 0 at the edge, so moved
    // points join unmoved ones without a step.
    const float c = std::cos(std::sqrt(d2) * (1 / r) * float(kPi / 2));
    const float f = c * c * weight;
    mMesh[i] += dx * f;
    mMesh[i + 1] += dy * f;
  }
}

void KPMeshGrid::resetTick(plat::Point p, plat::Size fitted) {
  for (size_t i = 0; i < mMesh.size(); i += 2) {
    const double vx = mMesh[i], vy = mMesh[i + 1];
    const double d = std::hypot(fitted.width * (p.x - vx), fitted.height * (p.y - vy));
    // The rest position's share works out as l squared. At distance 100, h = sqrt(0.25) = 0.5, so
    // the point goes a quarter of the way home; at 0 it lands there, and from 400 on it stays put.
    const double h = std::sqrt(std::min(d * kResetFalloff, 1.0));
    const double l = 1 - h;
    mMesh[i] = float(h * vx + l * (h * vx + l * mRest[i]));
    mMesh[i + 1] = float(h * vy + l * (h * vy + l * mRest[i + 1]));
  }
}

void KPMeshGrid::twirlTick(plat::Point p, plat::Size shown, double zoom, float angle) {
  if (mMeshSizeX < 3 || mMeshSizeY < 3 || !(shown.height > 0) || !(zoom > 0)) return;
  const double radius = std::min(shown.width, shown.height) / 3 / zoom;
  const float q = float(shown.width / shown.height);
  // Border points are left out, so the layer's outline doesn't turn; below three points a side
  // there are no inner points.
  for (int row = 1; row < mMeshSizeY - 1; ++row)
    for (int column = 1; column < mMeshSizeX - 1; ++column) {
      const size_t i = size_t(indexForXY(column, row)) * 2;
      const plat::Point v{mMesh[i], mMesh[i + 1]};
      // Dividing by q turns the width into the height, so both offsets are layer fractions times
      // shown.height, and the reach is a circle in the same fractions the rotation uses.
      const double dx = shown.width * (p.x - v.x) / q, dy = shown.height * (p.y - v.y);
      // Squared below, so a point at half the radius turns by a quarter of the angle.
      const double t = 1 - std::min(std::hypot(dx, dy) / radius, 1.0);
      const plat::Point turned = oZUtility::rotatePointWithMidPointWithAngle(v, p, float(angle * t * t));
      mMesh[i] = float(turned.x);
      mMesh[i + 1] = float(turned.y);
    }
}

std::vector<float> KPMeshGrid::packedAxis(const std::vector<float>& weights, float amount) {
  const size_t n = weights.size();
  std::vector<float> positions(n, 0.0f);
  if (n < 2) return positions;
  float total = 0;
  for (const float w : weights) total += w;
  // All-zero weights give k = 0 and even spacing. With weights {1, 1, 1} and amount 0.5, k = 0.66
  // / 3 = 0.22: the lines fall at 0, 0.28, 0.56 and, once centred, at 0.22, 0.5, 0.78.
  const float k = total > 0 ? amount * float(kResizeFactor) / total : 0.0f;
  const float t = 1.0f / float(n - 1);
  float used = 0;
  for (size_t j = 1; j < n; ++j) {
    used += k * weights[j];
    // The maximum lets a heavily weighted step shrink to nothing but never turn back past the line
    // before.
    positions[j] = std::max(positions[j - 1], float(j) * t - used);
  }
  const float half = (1 - positions[n - 1]) / 2;
  for (float& p : positions) p += half;
  return positions;
}

void KPMeshGrid::placeOnLines(const std::vector<float>& columns, const std::vector<float>& rows) {
  if (columns.size() != size_t(mMeshSizeX) || rows.size() != size_t(mMeshSizeY)) {
    plat::logError("Warp: {} columns and {} rows for a {} x {} grid; not placed", columns.size(), rows.size(),
                   mMeshSizeX, mMeshSizeY);
    return;
  }
  for (int row = 0; row < mMeshSizeY; ++row)
    for (int column = 0; column < mMeshSizeX; ++column) {
      const size_t i = size_t(indexForXY(column, row)) * 2;
      mMesh[i] = columns[size_t(column)];
      mMesh[i + 1] = rows[size_t(row)];
    }
}

std::vector<float> KPMeshGrid::strip(bool highResolution) const {
  const int step = highResolution ? 1 : 2;
  // Must equal the number of points the loops push: 513 points at step 2 give 257.
  const int columns = (mMeshSizeX - 1) / step + 1, rows = (mMeshSizeY - 1) / step + 1;
  std::vector<float> clip;
  clip.reserve(size_t(columns) * size_t(rows) * 2);
  for (int row = 0; row < mMeshSizeY; row += step)
    for (int column = 0; column < mMeshSizeX; column += step) {
      const plat::Point v = point(column, row);
      clip.push_back(float(2 * v.x - 1));
      clip.push_back(float(2 * v.y - 1));
    }
  return KPShadowMaker::stripForMesh(clip, columns, rows);
}

bool KPMeshGrid::writeStep(const std::filesystem::path& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const int32_t n = int32_t(byteCount());
  out.write(reinterpret_cast<const char*>(&n), sizeof(n));
  out.write(reinterpret_cast<const char*>(mMesh.data()), std::streamsize(byteCount()));
  // Closed before the test, so a failure while flushing is reported too.
  out.close();
  if (!out) plat::logError("Warp: the step file {} could not be written", path.string());
  return bool(out);
}

KPMeshGrid::StepRead KPMeshGrid::readStep(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return StepRead::Missing;
  int32_t n = 0;
  in.read(reinterpret_cast<char*>(&n), sizeof(n));
  std::error_code error;
  const auto fileSize = std::filesystem::file_size(path, error);
  if (!in || error || n != int32_t(byteCount()) || fileSize != sizeof(n) + byteCount()) {
    plat::logError(
        "Warp: the step file {} ({} bytes, header {}) is not a step of this {} x {} grid; not read",
        path.string(), error ? 0 : uintmax_t(fileSize), n, mMeshSizeX, mMeshSizeY);
    return StepRead::Refused;
  }
  // Read into a separate buffer, so a short read leaves mMesh intact. mLastMesh isn't updated:
  // until takeSnapshot is called, restoreSnapshot returns to the earlier points.
  std::vector<float> mesh(mMesh.size());
  in.read(reinterpret_cast<char*>(mesh.data()), std::streamsize(byteCount()));
  if (!in) {
    plat::logError("Warp: the step file {} ended early; not read", path.string());
    return StepRead::Refused;
  }
  mMesh = std::move(mesh);
  return StepRead::Loaded;
}
