#pragma once

// The warp's grid: X x Y points laid over the current layer (0..1 on each
// axis, row-major), their rest positions and a snapshot of the last finished
// stroke, the three brushes that move them, the serpentine strip they are
// published as, and the step files of the tool's undo.
//
// What it promises:
// - X and Y are odd, so the coarse grid (every second point) shares the fine
//   grid's borders; a grid at rest draws the layer unchanged.
// - readStep fills the grid only from a file of exactly 4 + X·Y·8 bytes whose
//   header says X·Y·8; any other file leaves the grid as it was.

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/graphics/Geometry.h"

class oZImage;

class KPMeshGrid {
 public:
  static constexpr int kLongSidePoints = 513;
  static constexpr double kBrushDisplacement = 0.4;
  static constexpr double kResetFalloff = 0.0025;
  // Radians per tick of the twirl brushes (the float nearest to 0.09 less a
  // little, as the brush has always turned).
  static constexpr float kTwirlAngle = 0.09000003337860107f;

  enum class StepRead { Loaded, Missing, Refused };

  // Points across and down for a layer shown at W x H points.
  static std::pair<int, int> sizeForShownSize(double width, double height);

  KPMeshGrid(int pointsX, int pointsY);

  int pointsX() const { return mMeshSizeX; }
  int pointsY() const { return mMeshSizeY; }
  int highResSizeX() const { return mMeshSizeX - 1; }
  int highResSizeY() const { return mMeshSizeY - 1; }
  int lowResSizeX() const { return (mMeshSizeX - 1) / 2; }
  int lowResSizeY() const { return (mMeshSizeY - 1) / 2; }
  int indexForXY(int column, int row) const;
  plat::Point point(int column, int row) const;
  plat::Point restPoint(int column, int row) const;
  const std::vector<float>& mesh() const { return mMesh; }
  bool atRest() const;

  // Every point at rest, the snapshot too.
  void initializeVertices();
  void takeSnapshot() { mLastMesh = mMesh; }
  void restoreSnapshot() { mMesh = mLastMesh; }

  // The refine brush from `a` to `b` (layer fractions) over a layer shown at
  // W x H points, radius `radius` points at canvas zoom `zoom`; points under
  // the mask's opaque alpha stay (the mask may be null).
  void movePointsFromToPoint(plat::Point a, plat::Point b, plat::Size shown, double radius, double zoom,
                             const oZImage* mask);
  // One tick of the reset brush at `p` over the fitted image of W0 x H0.
  void resetTick(plat::Point p, plat::Size fitted);
  // One tick of a twirl brush at `p`; `angle` is +-kTwirlAngle.
  void twirlTick(plat::Point p, plat::Size shown, double zoom, float angle);

  // The resize tool's packing of one axis: positions of the `weights.size()`
  // lines (rest spacing 1/(n - 1)) squeezed by `amount` (0..0.5), each line
  // giving up k x its weight of its step, never passing its neighbour; the
  // packed lines centred. k = amount x kResizeFactor / the sum of weights.
  static constexpr double kResizeFactor = 1.32;
  static std::vector<float> packedAxis(const std::vector<float>& weights, float amount);
  // Every column at `columns`[j] and every row at `rows`[i] (sizes X and Y).
  void placeOnLines(const std::vector<float>& columns, const std::vector<float>& rows);

  // The strip of clip points, (2x - 1, 2y - 1), of the fine grid or of every
  // second point.
  std::vector<float> strip(bool highResolution) const;

  bool writeStep(const std::filesystem::path& path) const;
  // Loaded fills the grid; Missing (no file) and Refused (a file of another
  // grid or damaged, logged) leave it alone.
  StepRead readStep(const std::filesystem::path& path);

 private:
  size_t byteCount() const { return mMesh.size() * sizeof(float); }

  int mMeshSizeX;
  int mMeshSizeY;
  std::vector<float> mMesh;
  std::vector<float> mLastMesh;
  std::vector<float> mRest;
};
