/*
 * Locates holes in two ways: a scan along one row that yields runs with their known neighbours,
 * and a labelled distance transform that names the nearest zero pixel of a mask.
 */
#include "brushes/KPHoleMaps.h"

#include <opencv2/imgproc.hpp>

#include "platform/foundation/Invariant.h"

std::vector<KPHoleMaps::Run> KPHoleMaps::holeRunsOfRow(const uint8_t* rgbaRow, int width,
                                                       uint8_t knownAlpha) {
  std::vector<Run> runs;
  int x = 0;
  while (x < width) {
    if (rgbaRow[size_t(x) * 4 + 3] >= knownAlpha) {
      ++x;
      continue;
    }
    Run run;
    run.start = x;
    while (x < width && rgbaRow[size_t(x) * 4 + 3] < knownAlpha) ++x;
    run.end = x - 1;
    // The run is maximal, so the column beside it is known. In a row of 6 with columns 0 and 4
    // known, the runs are 1 to 3 (left 0, right 4) and 5 to 5 (left 4, right -1).
    run.left = run.start > 0 ? run.start - 1 : -1;
    run.right = run.end < width - 1 ? run.end + 1 : -1;
    runs.push_back(run);
  }
  return runs;
}

std::vector<int32_t> KPHoleMaps::nearestZeroIndices(const uint8_t* mask, int width, int height) {
  const size_t count = size_t(width) * size_t(height);
  std::vector<int32_t> nearest(count, 0);
  if (count == 0) return nearest;
  // Wraps the caller's mask without copying it; the cast is needed because cv::Mat takes a
  // non-const pointer, and the transform only reads its input.
  const cv::Mat input(height, width, CV_8UC1, const_cast<uint8_t*>(mask));
  cv::Mat distances;
  cv::Mat labels;
  cv::distanceTransform(input, distances, labels, cv::DIST_L2, cv::DIST_MASK_PRECISE, cv::DIST_LABEL_PIXEL);
  // Label -> index of the zero pixel it names; slot 0 stays pixel (0, 0).
  std::vector<int32_t> table(count + 1, 0);
  for (size_t i = 0; i < count; ++i) {
    if (mask[i] != 0) continue;
    const int label = labels.ptr<int32_t>()[i];
    if (label >= 0 && size_t(label) < table.size()) table[size_t(label)] = int32_t(i);
  }
  for (size_t i = 0; i < count; ++i) {
    if (mask[i] == 0) {
      nearest[i] = int32_t(i);
      continue;
    }
    const int label = labels.ptr<int32_t>()[i];
    if (label < 0 || size_t(label) >= table.size()) {
      plat::reportInvariant("KPHoleMaps::nearestZeroIndices", "label {} of pixel {} outside 0..{}", label, i,
                            count);
      // The pixel keeps the answer 0 it was initialised with.
      continue;
    }
    nearest[i] = table[size_t(label)];
  }
  return nearest;
}
