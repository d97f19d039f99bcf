// Draws the brush engine's built-in tips, their icons and the preset
// thumbnails into the folder given as the only argument (see
// tools/make-brush-tips). Shapes are drawn at four times the final size and
// reduced, so edges are smooth; randomness comes from fixed seeds through a
// generator whose sequence the C++ standard fixes.

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kTipSide = 256;
constexpr int kScale = 4;
// Shapes are placed in fractions of this 1024 pixel side, so 0.5 is the centre whatever the scale.
constexpr int kCanvas = kTipSide * kScale;
constexpr double kPi = std::numbers::pi;

// Uniform in [0, 1) from the generator's raw output, the same on every
// platform (the distributions of <random> are not).
class Random {
 public:
  explicit Random(uint32_t seed) : engine_(seed) {}
  // The engine yields whole numbers from 0 to 4294967295, so dividing by 2^32 can never reach 1.
  double unit() { return engine_() / 4294967296.0; }
  double range(double low, double high) { return low + (high - low) * unit(); }

 private:
  std::mt19937 engine_;
};

using Shape = std::function<void(cv::Mat&)>;
const cv::Scalar kInk(255);

cv::Point at(double x, double y) {
  return {static_cast<int>(std::lround(x * kCanvas * 16)), static_cast<int>(std::lround(y * kCanvas * 16))};
}
int length(double v) {
  return static_cast<int>(std::lround(v * kCanvas * 16));
}

void disc(cv::Mat& m, double x, double y, double r) {
  cv::circle(m, at(x, y), length(r), kInk, cv::FILLED, cv::LINE_AA, 4);
}
// The stroke is centred on the radius, so radius 0.38 with width 0.1 covers about 0.33 to 0.43.
// The shift does not apply to thickness, which is therefore given in whole pixels and held at 1 or
// more, because a negative thickness would mean a filled disc.
void ring(cv::Mat& m, double x, double y, double r, double width) {
  cv::circle(m, at(x, y), length(r), kInk, std::max(1, static_cast<int>(width * kCanvas)), cv::LINE_AA, 4);
}
void polygon(cv::Mat& m, const std::vector<std::pair<double, double>>& points) {
  std::vector<cv::Point> scaled;
  for (const auto& [x, y] : points) scaled.push_back(at(x, y));
  cv::fillPoly(m, std::vector<std::vector<cv::Point>>{scaled}, kInk, cv::LINE_AA, 4);
}
void line(cv::Mat& m, double x0, double y0, double x1, double y1, double width) {
  cv::line(m, at(x0, y0), at(x1, y1), kInk, std::max(1, static_cast<int>(width * kCanvas)), cv::LINE_AA, 4);
}
// Corners of a regular shape about the centre of the canvas. A positive `inner` doubles the points
// and puts every second one on the inner radius, which makes a star: five corners give ten points,
// 36 degrees apart. With y pointing down, a turn of -pi/2 puts the first corner at the top.
std::vector<std::pair<double, double>> regular(int corners, double radius, double turn, double inner = 0) {
  std::vector<std::pair<double, double>> points;
  const int count = inner > 0 ? corners * 2 : corners;
  for (int i = 0; i < count; ++i) {
    const double r = (inner > 0 && i % 2) ? inner : radius;
    const double a = turn + 2 * kPi * i / count;
    points.emplace_back(0.5 + r * std::cos(a), 0.5 + r * std::sin(a));
  }
  return points;
}
void blur(cv::Mat& m, double sigmaFraction) {
  const double sigma = sigmaFraction * kCanvas;
  // The empty size lets OpenCV derive the kernel from sigma, here 51.2 pixels for a fraction of
  // 0.05. The constant border counts everything outside the canvas as clear, so a shape close to
  // the edge still fades out there.
  cv::GaussianBlur(m, m, cv::Size(), sigma, sigma, cv::BORDER_CONSTANT);
}
// Alpha falling from the centre outwards: 1 - (r / radius)^power.
void radial(cv::Mat& m, double radius, double power) {
  for (int y = 0; y < m.rows; ++y) {
    for (int x = 0; x < m.cols; ++x) {
      const double r = std::hypot(x + 0.5 - kCanvas / 2.0, y + 0.5 - kCanvas / 2.0) / (radius * kCanvas);
      // Beyond the radius the power exceeds 1, and the maximum turns the negative result into
      // clear. At half the radius a power of 1.2 leaves 144 and a power of 2.5 leaves 210, so a
      // higher power gives a fuller middle. Each pixel is overwritten, whatever was drawn before.
      m.at<uint8_t>(y, x) = cv::saturate_cast<uint8_t>(255 * std::max(0.0, 1 - std::pow(r, power)));
    }
  }
}
// Keeps the shape where grain of the given cell size is above the threshold.
void grain(cv::Mat& m, uint32_t seed, int cell, double keep) {
  Random random(seed);
  cv::Mat noise(kCanvas / cell, kCanvas / cell, CV_8U);
  // `keep` is the chance that a cell stays, so 0.75 preserves about three quarters of the shape.
  for (int y = 0; y < noise.rows; ++y)
    for (int x = 0; x < noise.cols; ++x) noise.at<uint8_t>(y, x) = random.unit() < keep ? 255 : 0;
  // Linear enlargement turns the jumps between cells into short ramps. It also stretches the noise
  // over the whole canvas when the cell size does not divide 1024, as with 12, which gives 85
  // cells a side.
  cv::resize(noise, noise, m.size(), 0, 0, cv::INTER_LINEAR);
  // The minimum can only lower alpha, so the grain never adds ink outside the shape.
  cv::min(m, noise, m);
}

// Tips 1 to 20 in order: tip() picks entry number - 1, and the presets refer to tips by number.
// Inserting or moving an entry therefore changes both the file names and the look of the presets.
std::vector<Shape> singleShapes() {
  return {
      [](cv::Mat& m) { disc(m, 0.5, 0.5, 0.45); },
      [](cv::Mat& m) { radial(m, 0.48, 1.2); },
      [](cv::Mat& m) {
        disc(m, 0.5, 0.5, 0.36);
        blur(m, 0.05);
      },
      [](cv::Mat& m) { radial(m, 0.48, 2.5); },
      [](cv::Mat& m) {
        polygon(m, {{0.08, 0.08}, {0.92, 0.08}, {0.92, 0.92}, {0.08, 0.92}});
      },
      [](cv::Mat& m) {
        polygon(m, {{0.18, 0.18}, {0.82, 0.18}, {0.82, 0.82}, {0.18, 0.82}});
        blur(m, 0.05);
      },
      [](cv::Mat& m) { polygon(m, regular(3, 0.46, -kPi / 2)); },
      [](cv::Mat& m) { polygon(m, regular(4, 0.46, -kPi / 2)); },
      [](cv::Mat& m) { polygon(m, regular(5, 0.47, -kPi / 2, 0.2)); },
      [](cv::Mat& m) { ring(m, 0.5, 0.5, 0.38, 0.1); },
      [](cv::Mat& m) {
        // The size holds half axes in the same fixed point as the centre. A negative angle lifts
        // the right end, since y points down.
        cv::ellipse(m, at(0.5, 0.5), cv::Size(length(0.46), length(0.14)), -30, 0, 360, kInk, cv::FILLED,
                    cv::LINE_AA, 4);
      },
      [](cv::Mat& m) { line(m, 0.06, 0.5, 0.94, 0.5, 0.08); },
      [](cv::Mat& m) {
        line(m, 0.1, 0.5, 0.9, 0.5, 0.16);
        line(m, 0.5, 0.1, 0.5, 0.9, 0.16);
      },
      [](cv::Mat& m) {
        std::vector<std::pair<double, double>> heart;
        for (int i = 0; i < 200; ++i) {
          const double t = 2 * kPi * i / 200;
          const double x = 16 * std::pow(std::sin(t), 3);
          // The curve runs from y = -17 at the bottom point to about 12 at the lobes, and x spans
          // -16 to 16. Dividing by 36 fits it into the canvas, and subtracting y turns it upright:
          // the point lands at 0.47 + 17 / 36, about 0.94.
          const double y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
          heart.emplace_back(0.5 + x / 36, 0.47 - y / 36);
        }
        polygon(m, heart);
      },
      [](cv::Mat& m) {
        disc(m, 0.5, 0.5, 0.44);
        cv::Mat cut = cv::Mat::zeros(m.size(), CV_8U);
        disc(cut, 0.66, 0.4, 0.38);
        // Subtraction on bytes stops at 0, so the part of the cut that lies outside the first disc
        // changes nothing and a crescent remains.
        m -= cut;
      },
      [](cv::Mat& m) { polygon(m, regular(6, 0.46, 0)); },
      [](cv::Mat& m) {
        polygon(m, {{0.18, 0.1},
                    {0.82, 0.1},
                    {0.9, 0.18},
                    {0.9, 0.82},
                    {0.82, 0.9},
                    {0.18, 0.9},
                    {0.1, 0.82},
                    {0.1, 0.18}});
        blur(m, 0.01);
      },
      [](cv::Mat& m) {
        for (int y = 0; y < 7; ++y)
          for (int x = 0; x < 7; ++x) {
            const double cx = 0.14 + x * 0.12, cy = 0.14 + y * 0.12;
            // Drops the three dots nearest each corner of the 7 x 7 grid, leaving 37 in a roughly
            // round field: the dot at (0.14, 0.14) is 0.51 from the centre, the one at (0.38,
            // 0.14) only 0.38.
            if (std::hypot(cx - 0.5, cy - 0.5) < 0.42) disc(m, cx, cy, 0.04);
          }
      },
      [](cv::Mat& m) {
        ring(m, 0.5, 0.5, 0.32, 0.12);
        blur(m, 0.04);
      },
      [](cv::Mat& m) {
        disc(m, 0.5, 0.5, 0.46);
        // Each column header shares the picture's pixels, so scaling it changes the disc itself.
        // The factor rises from 0.15 at the left edge to almost 1 at the right; column 512 gets
        // 0.575.
        for (int x = 0; x < m.cols; ++x) m.col(x) *= 0.15 + 0.85 * x / double(m.cols);
      },
  };
}

// Nine families of four related tips (21 to 56).
void splatter(cv::Mat& m, int variant) {
  // Every random family starts from its own base seed plus the variant, so changing one tip leaves
  // the others as they were.
  Random random(100 + variant);
  const int blobs = 12 + variant * 10;
  disc(m, 0.5, 0.5, 0.12 + 0.03 * variant);
  for (int i = 0; i < blobs; ++i) {
    // An exponent of 0.5 would spread the blobs evenly over the area; 0.7 crowds them towards the
    // centre. The farthest blob ends at 0.42 + 0.045 from the centre, still on the canvas.
    const double a = random.range(0, 2 * kPi), r = std::pow(random.unit(), 0.7) * 0.42;
    disc(m, 0.5 + r * std::cos(a), 0.5 + r * std::sin(a), random.range(0.008, 0.045));
  }
}
void grass(cv::Mat& m, int variant) {
  Random random(200 + variant);
  const int blades = 3 + variant * 3;
  for (int i = 0; i < blades; ++i) {
    const double base = random.range(0.2, 0.8), lean = random.range(-0.25, 0.25),
                 height = random.range(0.45, 0.85);
    // A narrow triangle standing on the line y = 0.95, its tip moved sideways by the lean.
    polygon(m, {{base - 0.03, 0.95}, {base + 0.03, 0.95}, {base + lean, 0.95 - height}});
  }
}
void charcoal(cv::Mat& m, int variant) {
  disc(m, 0.5, 0.5, 0.44);
  // Higher variants are coarser and sparser: cells grow from 4 to 16 pixels while the kept share
  // falls from 0.75 to 0.45.
  grain(m, 300 + variant, 4 + 4 * variant, 0.75 - 0.1 * variant);
  blur(m, 0.004);
}
void hatching(cv::Mat& m, int variant) {
  const int lines = 5 + 2 * variant;
  for (int i = 0; i < lines; ++i) {
    // Spreads the lines evenly from 0.1 to 0.9. There are at least five, so the divisor is never
    // zero.
    const double t = 0.1 + 0.8 * i / (lines - 1);
    line(m, t - 0.15, 0.85, t + 0.15, 0.15, 0.025);
  }
  cv::Mat mask = cv::Mat::zeros(m.size(), CV_8U);
  disc(mask, 0.5, 0.5, 0.45);
  // The slanted lines overrun the round tip, the first one starting at x = -0.05, and the minimum
  // with the disc trims them.
  cv::min(m, mask, m);
}
void leaves(cv::Mat& m, int variant) {
  for (int i = 0; i <= variant; ++i) {
    // Fans the leaves 40 degrees apart around the upright -90: variant 3 gives -150, -110, -70 and
    // -30, all sharing one centre.
    const double angle = -90 + (i - variant / 2.0) * 40;
    cv::ellipse(m, at(0.5, 0.5), cv::Size(length(0.42), length(0.13)), angle, 0, 360, kInk, cv::FILLED,
                cv::LINE_AA, 4);
  }
  cv::Mat vein = cv::Mat::zeros(m.size(), CV_8U);
  line(vein, 0.5, 0.1, 0.5, 0.9, 0.012);
  m -= vein;
}
void stars(cv::Mat& m, int variant) {
  Random random(500 + variant);
  const int count = 4 + variant * 4;
  for (int i = 0; i < count; ++i) {
    const double x = random.range(0.15, 0.85), y = random.range(0.15, 0.85), r = random.range(0.04, 0.12);
    auto points = regular(5, r, random.range(0, kPi), r * 0.42);
    // regular() builds around (0.5, 0.5), so each point moves by the difference between the star's
    // place and that centre.
    for (auto& [px, py] : points) {
      px += x - 0.5;
      py += y - 0.5;
    }
    polygon(m, points);
  }
}
void bubbles(cv::Mat& m, int variant) {
  Random random(600 + variant);
  const int count = 3 + variant * 3;
  for (int i = 0; i < count; ++i) {
    // The largest radius shrinks from 0.2 to 0.125 as the count grows from 3 to 12, which keeps
    // the fuller variants from closing up.
    const double r = random.range(0.05, 0.2 - 0.025 * variant);
    ring(m, random.range(0.25, 0.75), random.range(0.25, 0.75), r, 0.015);
  }
}
void bristles(cv::Mat& m, int variant) {
  Random random(700 + variant);
  const int count = 8 + variant * 6;
  for (int i = 0; i < count; ++i) {
    // Each bristle gets its own slot of 0.8 / count and shifts only slightly within it, so the row
    // stays evenly filled. The radius below shrinks with the count for the same reason.
    const double x = 0.1 + 0.8 * (i + 0.5) / count + random.range(-0.01, 0.01);
    const double y = 0.5 + 0.12 * std::sin(x * kPi * 2) + random.range(-0.05, 0.05);
    disc(m, x, y, 0.3 / count + random.range(0, 0.01));
  }
}
void chalk(cv::Mat& m, int variant) {
  polygon(m, {{0.1, 0.15}, {0.9, 0.1}, {0.88, 0.88}, {0.12, 0.9}});
  grain(m, 900 + variant, 2 + 2 * variant, 0.6);
  blur(m, 0.003);
}

// Expects a number from 1 to 56; nothing here checks it. From 21 on, four successive numbers share
// a family: 38 gives 17 / 4 = 4 and 17 % 4 = 1, the leaves with variant 1. The order of the family
// table thus fixes the numbering.
cv::Mat tip(int number) {
  cv::Mat alpha = cv::Mat::zeros(kCanvas, kCanvas, CV_8U);
  if (number <= 20) {
    singleShapes()[static_cast<size_t>(number - 1)](alpha);
  } else {
    const int family = (number - 21) / 4, variant = (number - 21) % 4;
    const std::vector<void (*)(cv::Mat&, int)> families = {splatter, grass,   charcoal, hatching, leaves,
                                                           stars,    bubbles, bristles, chalk};
    families[static_cast<size_t>(family)](alpha, variant);
  }
  // Area reduction averages each 4 x 4 block into one pixel, which is where the smooth edges come
  // from.
  cv::resize(alpha, alpha, cv::Size(kTipSide, kTipSide), 0, 0, cv::INTER_AREA);
  return alpha;
}

// White pixels with the given alpha, as OpenCV writes them (BGRA).
cv::Mat whiteWithAlpha(const cv::Mat& alpha) {
  cv::Mat white(alpha.size(), CV_8U, cv::Scalar(255));
  cv::Mat picture;
  cv::merge(std::vector<cv::Mat>{white, white, white, alpha}, picture);
  return picture;
}

// Reports a failure and returns false instead of stopping, so the caller can go on with the
// remaining pictures. The folder has to exist, as imwrite creates none.
bool write(const std::string& folder, const std::string& name, const cv::Mat& alpha) {
  const std::string path = folder + "/" + name + ".png";
  if (cv::imwrite(path, whiteWithAlpha(alpha), {cv::IMWRITE_PNG_COMPRESSION, 9})) return true;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}

// A preset's sample stroke: its tips stamped along a wave at its spacing
// (the painter's rule: size x (spacing x 80 + 1) / 60), with its pressure,
// scatter, angle and size jitter and dotted gaps, composited "over" in
// alpha; `fade` thins the stroke towards its end (the smudge's pull).
struct Sample {
  // Tip numbers counted from 1, used in turn; must not be empty, since the stamp's position is
  // taken modulo the size.
  std::vector<int> tips;
  double pressure = 1;
  double scatter = 0;
  double angleJitter = 0;
  double sizeJitter = 0;
  double spacing = 0;
  // 0 for an unbroken stroke; otherwise an eighth of it, but at least 3, is the length in stamps
  // of each run and each gap.
  int dotted = 0;
  double fade = 0;
};
cv::Mat thumbnail(const std::vector<cv::Mat>& tipAlphas, const Sample& sample, uint32_t seed) {
  constexpr int kWidth = 160, kHeight = 64;
  constexpr double kDab = 18;
  cv::Mat alpha = cv::Mat::zeros(kHeight, kWidth, CV_32F);
  Random random(seed);
  // The lower limit keeps dense presets from stamping far too often: spacing 0 would give a step
  // of 0.3 and is raised to 0.6, while 0.08 gives 2.22.
  const double step = std::max(0.6, kDab * (sample.spacing * 80 + 1) / 60);
  int position = 0;
  for (double x = kDab; x < kWidth - kDab; x += step) {
    ++position;
    // With 80 the runs are ten long: positions 1 to 9 are stamped, 10 to 19 skipped. A skipped
    // stamp draws no random numbers.
    if (sample.dotted && (position / std::max(sample.dotted / 8, 3)) % 2 == 1) continue;
    const double t = x / kWidth;
    const double side = kDab * (1 + sample.sizeJitter * random.range(-0.5, 0.5));
    const double spread = sample.scatter * kDab * 1.5;
    const double cx = x + spread * random.range(-1, 1);
    const double cy = kHeight / 2.0 + kHeight * 0.2 * std::sin(t * 2 * kPi) + spread * random.range(-1, 1);
    const double angle = sample.angleJitter * random.range(-180, 180);
    // The position already counts from 1 here, so a list of several tips begins with its second
    // entry.
    const cv::Mat& tipAlpha = tipAlphas[static_cast<size_t>(sample.tips[position % sample.tips.size()] - 1)];
    const int size = std::max(2, static_cast<int>(std::lround(side)));
    cv::Mat stamp;
    cv::resize(tipAlpha, stamp, cv::Size(size, size), 0, 0, cv::INTER_AREA);
    const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(size / 2.0f, size / 2.0f), angle, 1.0);
    cv::warpAffine(stamp, stamp, turn, stamp.size());
    // Brings alpha to 0 to 1 and applies pressure and fade together. With a fade of 0.8, a stamp
    // halfway across keeps 0.6 of its pressure.
    stamp.convertTo(stamp, CV_32F, sample.pressure * (1 - sample.fade * t) / 255.0);
    const int left = static_cast<int>(std::lround(cx - size / 2.0)),
              top = static_cast<int>(std::lround(cy - size / 2.0));
    const cv::Rect area = cv::Rect(left, top, size, size) & cv::Rect(0, 0, kWidth, kHeight);
    // Scatter can push a stamp wholly off the picture, leaving nothing to composite.
    if (area.empty()) continue;
    cv::Mat under = alpha(area);
    // Moves the clipped area into the stamp's own coordinates: a stamp at left = -3 is read from
    // its column 3.
    const cv::Mat over = stamp(area - cv::Point(left, top));
    // `under` is a view into `alpha`, so this assignment writes the stroke itself. Two layers of
    // 0.5 give 0.75, and the sum never passes 1.
    under = under + over.mul(1 - under);
  }
  cv::Mat bytes;
  alpha.convertTo(bytes, CV_8U, 255);
  return bytes;
}

// The built-in presets of the Paint (and Clone), Effect and Smudge panels.
std::vector<Sample> paintPresets() {
  // pressure, scatter, angle jitter, spacing, dotted interval, tip
  const double table[22][6] = {
      {1, 0, 1, 0, 0, 2},          {0.4, 0, 0, 0.08, 0, 2},     {0.8, 0, 0, 0.08, 0, 2},
      {1, 0, 1, 0, 80, 2},         {0.77, 0, 1, 0.16, 0, 6},    {0.8, 0, 1, 0.02, 0, 7},
      {1, 0, 0, 0, 0, 15},         {1, 0, 0.99, 0, 0, 10},      {0.8, 0.19, 1, 0, 0, 9},
      {0.5, 0.12, 1, 0, 0, 3},     {0.4, 0, 0, 0, 0, 9},        {1, 0, 0, 0, 0, 9},
      {1, 0, 0, 0, 0, 16},         {1, 0, 1, 0.05, 0, 17},      {1, 0.2, 1, 0.01, 0, 17},
      {1, 0, 1, 0.07, 0, 14},      {1, 0.11, 1, 0.04, 0, 14},   {0.4, 0.25, 1, 0.02, 0, 19},
      {0.4, 0.25, 1, 0.08, 0, 21}, {0.5, 0.25, 1, 0.08, 0, 22}, {0.5, 0.25, 1, 0.08, 0, 23},
      {0.5, 0.25, 1, 0.08, 0, 24}};
  std::vector<Sample> samples;
  // The tip comes last in a row but first in Sample; size jitter and fade have no column and are
  // set to 0.
  for (const auto& row : table)
    samples.push_back(
        {{static_cast<int>(row[5])}, row[0], row[1], row[2], 0, row[3], static_cast<int>(row[4]), 0});
  return samples;
}
// Rows stop after the spacing, so dotted and fade keep their default of 0. The fifth value is the
// size jitter.
std::vector<Sample> effectPresets() {
  return {{{21, 22, 23, 24}, 1, 1, 0, 1, 0.31},
          {{21}, 1, 0.26, 0, 1, 0.63},
          {{19}, 1, 0.26, 0, 1, 0.63},
          {{20}, 1, 0.26, 0, 1, 0.63},
          {{29, 30, 31, 32}, 1, 0, 0, 0, 0.24},
          {{33, 34, 35, 36}, 1, 0, 0, 0, 0.43},
          {{25, 26, 27, 28}, 1, 0, 0, 0, 0.36},
          {{37, 38, 39, 40}, 1, 0, 0, 0, 0.51},
          {{41, 42, 43, 44}, 1, 0.5, 0.2, 0, 0.41},
          {{45, 46, 47, 48}, 1, 0.5, 0.2, 0, 0.41},
          {{49, 50, 51, 52}, 1, 0.4, 0, 0, 0.51},
          {{53, 54, 55, 56}, 1, 0, 0, 0, 0.51}};
}
// Rows name all eight members; the fourth and sixth numbers after the tips are unused here as 0
// for dotted and the fade, respectively after size jitter and spacing.
std::vector<Sample> smudgePresets() {
  // pressure, scatter, angle jitter, spacing, tip; the pull fades each.
  return {{{2}, 0.3, 0, 0, 0, 0.02, 0, 0.8},     {{7}, 0.5, 0, 1, 0, 0.03, 0, 0.6},
          {{6}, 0.5, 0, 0.34, 0, 0.05, 0, 0.6},  {{9}, 0.4, 0.06, 1, 0, 0.03, 0, 0.7},
          {{3}, 1, 0.06, 1, 0, 0.03, 0, 0.5},    {{17}, 0.6, 0.09, 1, 0, 0.02, 0, 0.6},
          {{17}, 0.6, 0.09, 1, 0, 0.02, 0, 0.4}, {{19}, 0.3, 0.09, 1, 0, 0.02, 0, 0.8}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  std::vector<cv::Mat> tips;
  bool ok = true;
  for (int number = 1; number <= 56; ++number) {
    // All tips are kept in number order because the thumbnails below look them up at number - 1.
    tips.push_back(tip(number));
    cv::Mat icon;
    cv::resize(tips.back(), icon, cv::Size(96, 96), 0, 0, cv::INTER_AREA);
    // The write stands before `&& ok`, so it still runs after an earlier failure; one failure is
    // enough for exit code 1.
    ok = write(folder, "brushPattern" + std::to_string(number), tips.back()) && ok;
    ok = write(folder, "brushIcon" + std::to_string(number), icon) && ok;
  }
  struct Set {
    const char* stem;
    std::vector<Sample> samples;
    uint32_t seed;
  };
  // Each thumbnail's seed is the set's base plus its index. Bases 1000 apart keep the sets from
  // sharing seeds, and a preset added at the end leaves the earlier pictures unchanged.
  for (const auto& set : {Set{"brushPreset", paintPresets(), 1000}, Set{"effectBrush", effectPresets(), 2000},
                          Set{"smudgeBrush", smudgePresets(), 3000}}) {
    for (size_t i = 0; i < set.samples.size(); ++i)
      ok = write(folder, set.stem + std::to_string(i + 1),
                 thumbnail(tips, set.samples[i], set.seed + static_cast<uint32_t>(i))) &&
           ok;
  }
  return ok ? 0 : 1;
}
