#pragma once

// Fills the region around a seed point of an RGBA pixel view without a pixel
// stack or recursion: it finds a wall pixel on the region's outer boundary,
// walks the wall contour and inverts the alpha of the spans between each
// contour point and a vertical fence through the start (a fence fill), then
// walks the contour again to find wall islands inside and inverts them back.
//
// Channels: 0 is the region code (0 wall, 255 region); 1 and 2 are marks the
// fill overwrites; 3 (alpha) is inverted, so pixels that start at 255 end at 0
// when filled. The outermost ring counts as wall during the fill (its channel
// 0 is set to 0) and afterwards takes the fill state of its inner neighbour.
//
// What it promises: no memory outside the view is touched; a seed outside the
// image, an image under 3 × 3 or a view without pixels fills nothing (with a
// log line). What it leaves to callers: one thread per filler and image.

#include <cstdint>
#include <iosfwd>

#include "extraction/ContourTracer.h"
#include "platform/graphics/Geometry.h"

class KPCVImage;

class oZContourFiller {
 public:
  oZContourFiller() = default;
  // The size is not used; the geometry comes from each fill.
  explicit oZContourFiller(const plat::Size&) {}

  // `fillMode` is not used.
  void floodFillAtPointFillMode(KPCVImage& image, const plat::Point& point, int fillMode);

  const plat::Point& seedPoint() const { return seedPoint_; }
  void setSeedPoint(const plat::Point& point) { seedPoint_ = point; }
  bool signal() const { return signal_; }
  void setSignal(bool signal) { signal_ = signal; }

  // Debugging aids on a view: alpha 0 on the 100 × 100 block from (x, y)
  // (clipped), a print of one channel around a pixel ("." non-zero, "N" zero,
  // the centre "+" or "-", outside the image " "), and channel 0 of a pixel.
  static void mark(KPCVImage& image, int x, int y);
  static void printImageFromCyDimChannel(KPCVImage& image, int cx, int cy, int dim, int channel);
  static void printImageFromCyDimChannel(KPCVImage& image, int cx, int cy, int dim, int channel,
                                         std::ostream& out);
  static int doesPixelMatch(const uint8_t* pixel) { return pixel[0]; }

  static int oppositeDirOfDir(int dir) { return ContourTracer::oppositeDirOfDir(dir); }
  const ContourTracer& tracer() const { return tracer_; }

 private:
  // The state of one contour's span walk; the fence is the start's column.
  struct LineState {
    int lastX = -1, lastY = -1;
    int lastOfLastX = -1, lastOfLastY = -1;
    int befSameX = 0, befSameY = 0;
    int sameX = 0, sameY = 0;
    int afSameX = 0, afSameY = 0;
    int startX = 0, startY = 0;
    bool inSameX = false, inSameY = false;
  };
  using Walker = ContourTracer::Walker;

  bool prepare(KPCVImage& image, const plat::Point& point, int& x, int& y);
  void padImage();
  void unpadImage();
  int traverseTill(int x, int y);
  void traverseContourFrom(int x, int y);
  void resetContour(int x, int y, int dir, uint8_t value);
  void runIslandFinder(int x, int y);
  void findContourEdgeAndMarkIsland(int x, int y, const uint8_t* pixel, int hint);
  void removeIslandFrom(int x, int y, int dir);
  void resetIslandContour(int x, int y, int dir, uint8_t value);

  static void resetLine(LineState& line, int x, int y);
  // Feeds one contour point to the span walk; `span(row, column)` receives the
  // spans this point closes, in order.
  template <typename Span>
  static void lineStep(LineState& line, int x, int y, Span span);
  void toggleSpan(int fence, int row, int column);
  void examineSpan(int row, int column);
  bool atLimit(size_t& steps, const char* walk, int x, int y) const;

  ContourTracer tracer_;
  int mHeightMax = 0;
  int mWidthMax = 0;
  int mWidth = 0;
  int mHeight = 0;
  int mYPixelDistance = 0;
  LineState line_;
  LineState island_;
  bool signal_ = false;
  plat::Point seedPoint_;
};
