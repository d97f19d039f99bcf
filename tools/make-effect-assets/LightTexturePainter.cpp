/*
 * Paints leaks, flares, auroras and bokeh as floating point BGR pictures and encodes them as JPEG.
 * paint() seeds the dice from category and index and chooses the painter; the painters add light
 * on light without a limit, and jpeg() clips the result when it converts to bytes. texture() and
 * icon() both call paint() with the same seed, so an icon shows its own texture reduced. all()
 * returns each texture followed by its icon, category by category.
 */
#include "LightTexturePainter.h"

#include "PainterDice.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>

namespace effectassets {

namespace {

constexpr std::uint32_t kSeed = 20261215;
constexpr int kJpegQuality = 80;

using Dice = PainterDice;

using Colour = cv::Vec3f;  // BGR, 0 to 1

// Picks one of five fixed tints; the channels are in BGR order, so the last number is red.
Colour warmColour(Dice& dice) {
  static const std::array<Colour, 5> kWarm = {Colour(0.1f, 0.45f, 1.0f), Colour(0.2f, 0.75f, 1.0f),
                                              Colour(0.35f, 0.2f, 1.0f), Colour(0.7f, 0.25f, 0.95f),
                                              Colour(0.15f, 0.9f, 1.0f)};
  return kWarm[static_cast<std::size_t>(dice.integer(0, kWarm.size() - 1))];
}

// The lower bounds keep every channel lit, so a colour is never black.
Colour brightColour(Dice& dice) {
  return Colour(static_cast<float>(dice.uniform(0.2, 1.0)), static_cast<float>(dice.uniform(0.2, 1.0)),
                static_cast<float>(dice.uniform(0.3, 1.0)));
}

// Adds a soft round glow: colour × strength × exp(-(d / radius)²).
void addGlow(cv::Mat& picture, cv::Point2d centre, double radius, Colour colour, double strength) {
  // At 2.5 radii the glow has fallen to exp(-6.25), about 0.002, so cutting it off there leaves no
  // visible edge.
  const int reach = static_cast<int>(radius * 2.5);
  // The centre may lie outside the picture, as it can for leaks. Clipping keeps the row access in
  // bounds, and an empty box simply skips the loops.
  const cv::Rect box = cv::Rect(static_cast<int>(centre.x) - reach, static_cast<int>(centre.y) - reach,
                                2 * reach + 1, 2 * reach + 1) &
                       cv::Rect(0, 0, picture.cols, picture.rows);
  for (int y = box.y; y < box.y + box.height; ++y) {
    auto* row = picture.ptr<Colour>(y);
    for (int x = box.x; x < box.x + box.width; ++x) {
      const double dx = (x - centre.x) / radius, dy = (y - centre.y) / radius;
      // Adds to what is there, so overlapping glows brighten each other and may pass 1. One radius
      // from the centre, 0.37 of the strength is left.
      row[x] += colour * static_cast<float>(strength * std::exp(-(dx * dx + dy * dy)));
    }
  }
}

// Adds a disc with a soft rim, brighter towards its edge like an out-of-focus highlight.
void addDisc(cv::Mat& picture, cv::Point2d centre, double radius, Colour colour, double strength) {
  // The extra 3 pixels make up for the truncated centre and radius and leave room for the soft
  // rim.
  const int reach = static_cast<int>(radius) + 3;
  const cv::Rect box = cv::Rect(static_cast<int>(centre.x) - reach, static_cast<int>(centre.y) - reach,
                                2 * reach + 1, 2 * reach + 1) &
                       cv::Rect(0, 0, picture.cols, picture.rows);
  for (int y = box.y; y < box.y + box.height; ++y) {
    auto* row = picture.ptr<Colour>(y);
    for (int x = box.x; x < box.x + box.width; ++x) {
      const double d = std::hypot(x - centre.x, y - centre.y);
      // Falls from 1 to 0 over one pixel across the rim, with 0.5 exactly at the radius.
      const double inside = std::clamp(radius - d + 0.5, 0.0, 1.0);
      // The fourth power keeps the disc flat until close to the edge: 0.75 in the centre, 0.77 at
      // half the radius, 1 at the rim.
      const double rim = 0.75 + 0.25 * std::pow(std::min(d / radius, 1.0), 4);
      row[x] += colour * static_cast<float>(strength * inside * rim);
    }
  }
}

cv::Mat lightLeak(Dice& dice) {
  // Painted at a quarter of the size: the leak is nothing but soft fields.
  cv::Mat small(LightTexturePainter::kTextureHeight / 4, LightTexturePainter::kTextureWidth / 4, CV_32FC3,
                cv::Scalar::all(0));
  const int fields = dice.integer(2, 4);
  for (int i = 0; i < fields; ++i) {
    // Leaks come in from the edges.
    const bool vertical = dice.uniform(0, 1) < 0.5;
    const double along = dice.uniform(0, 1), across = dice.uniform(-0.1, 0.25);
    // Mirrors half of the fields to the opposite edge: 0.1 becomes 0.9, and -0.1 becomes 1.1, just
    // off the picture.
    const double side = dice.uniform(0, 1) < 0.5 ? across : 1 - across;
    const cv::Point2d centre = vertical ? cv::Point2d(side * small.cols, along * small.rows)
                                        : cv::Point2d(along * small.cols, side * small.rows);
    addGlow(small, centre, dice.uniform(0.2, 0.45) * small.rows, warmColour(dice), dice.uniform(0.7, 1.3));
  }
  // One small, nearly white glow that may lie anywhere, unlike the tinted fields at the edges.
  addGlow(small, {dice.uniform(0, small.cols), dice.uniform(0, small.rows)}, small.rows * 0.15,
          Colour(0.85f, 0.95f, 1.0f), dice.uniform(0.3, 0.8));
  cv::Mat picture;
  cv::resize(small, picture, {LightTexturePainter::kTextureWidth, LightTexturePainter::kTextureHeight}, 0, 0,
             cv::INTER_CUBIC);
  return picture;
}

cv::Mat lensFlare(Dice& dice) {
  cv::Mat picture(LightTexturePainter::kTextureHeight, LightTexturePainter::kTextureWidth, CV_32FC3,
                  cv::Scalar::all(0));
  const cv::Point2d middle(picture.cols / 2.0, picture.rows / 2.0);
  const cv::Point2d source(dice.uniform(0.15, 0.85) * picture.cols, dice.uniform(0.15, 0.85) * picture.rows);
  const Colour tint = brightColour(dice);
  // Rays: thin lines through the source, softened.
  cv::Mat rays(picture.size(), CV_32FC3, cv::Scalar::all(0));
  const int rayCount = dice.integer(4, 12);
  for (int i = 0; i < rayCount; ++i) {
    // Half a turn covers all directions, because each ray is drawn to both sides of the source.
    const double angle = dice.uniform(0, std::numbers::pi), length = dice.uniform(0.2, 0.7) * picture.cols;
    const cv::Point2d reach(std::cos(angle) * length, std::sin(angle) * length);
    const double level = dice.uniform(0.2, 0.6);
    cv::line(rays, source - reach, source + reach,
             cv::Scalar(tint[0] * level, tint[1] * level, tint[2] * level), 2, cv::LINE_AA);
  }
  // The anamorphic streak.
  cv::line(rays, {0, static_cast<int>(source.y)}, {picture.cols - 1, static_cast<int>(source.y)},
           cv::Scalar(tint[0] * 0.5, tint[1] * 0.5, tint[2] * 0.5), 3, cv::LINE_AA);
  // The rays are blurred on their own layer before being added, so this blur does not touch the
  // glows. The zero size lets OpenCV derive the kernel from sigma.
  cv::GaussianBlur(rays, rays, {0, 0}, 2.5);
  picture += rays;
  addGlow(picture, source, picture.rows * dice.uniform(0.12, 0.25), tint, 0.8);
  // A small white core over the wide tinted glow; at strength 1.5 its middle passes 1 and ends up
  // as full white.
  addGlow(picture, source, picture.rows * 0.03, Colour(1, 1, 1), 1.5);
  // Ghosts along the line from the source through the middle.
  const int ghosts = dice.integer(4, 8);
  for (int i = 0; i < ghosts; ++i) {
    const double t = dice.uniform(0.3, 2.2);
    // t = 0 is the source, 1 the middle of the picture and 2 the source mirrored through it. A
    // source at 0.2 of the width therefore has its ghost for t = 2 at 0.8.
    const cv::Point2d centre = source + (middle - source) * t;
    addDisc(picture, centre, picture.rows * dice.uniform(0.02, 0.12), brightColour(dice),
            dice.uniform(0.08, 0.3));
  }
  cv::GaussianBlur(picture, picture, {0, 0}, 1.2);
  return picture;
}

cv::Mat aurora(Dice& dice) {
  // Painted at half the size, then enlarged.
  const int width = LightTexturePainter::kTextureWidth / 2, height = LightTexturePainter::kTextureHeight / 2;
  // Needs no initial fill, since the loops below set every pixel.
  cv::Mat small(height, width, CV_32FC3);
  // The resting height of the curtain's lower edge, which the three waves then bend.
  const double base = dice.uniform(0.45, 0.75) * height;
  std::array<double, 3> waveLength{}, wavePhase{}, waveHeight{};
  for (std::size_t i = 0; i < waveLength.size(); ++i) {
    waveLength[i] = dice.uniform(0.3, 1.5) * width;
    wavePhase[i] = dice.uniform(0, 2 * std::numbers::pi);
    waveHeight[i] = dice.uniform(0.03, 0.12) * height;
  }
  std::array<double, 4> streakFrequency{}, streakPhase{};
  for (std::size_t i = 0; i < streakFrequency.size(); ++i) {
    // Radians per column: 0.05 repeats about every 126 columns and 0.4 about every 16, so wide
    // folds mix with fine streaks.
    streakFrequency[i] = dice.uniform(0.05, 0.4);
    streakPhase[i] = dice.uniform(0, 2 * std::numbers::pi);
  }
  const Colour low(static_cast<float>(dice.uniform(0.3, 0.6)), 1.0f,
                   static_cast<float>(dice.uniform(0.1, 0.4)));
  const Colour high(static_cast<float>(dice.uniform(0.6, 1.0)), 0.2f,
                    static_cast<float>(dice.uniform(0.4, 0.9)));
  const double curtain = dice.uniform(0.25, 0.5) * height;
  for (int x = 0; x < width; ++x) {
    double edge = base, streak = 0;
    for (std::size_t i = 0; i < waveLength.size(); ++i)
      edge += waveHeight[i] * std::sin(2 * std::numbers::pi * x / waveLength[i] + wavePhase[i]);
    for (std::size_t i = 0; i < streakFrequency.size(); ++i)
      streak += std::sin(x * streakFrequency[i] + streakPhase[i]);
    // The mean of four sines lies between -1 and 1, so brightness stays between 0.1 and 1 and
    // never turns negative.
    const double brightness = 0.55 + 0.45 * (streak / streakFrequency.size());
    for (int y = 0; y < height; ++y) {
      const double above = (edge - y) / curtain;  // 0 at the lower edge, 1 a curtain higher
      // Both branches give 1 at the edge, so there is no seam. Below it the light dies quickly, to
      // 0.55 a tenth of a curtain down and 0.09 at two tenths; above it 0.11 is left a full
      // curtain higher.
      const double glow = above < 0 ? std::exp(-above * above * 60) : std::exp(-above * 2.2);
      const float mixHigh = static_cast<float>(std::clamp(above, 0.0, 1.0));
      const Colour colour = low * (1 - mixHigh) + high * mixHigh;
      // A faint blue that grows from nothing at the top to almost 0.06 at the bottom.
      const float sky = static_cast<float>(0.06 * y / height);
      small.at<Colour>(y, x) = colour * static_cast<float>(glow * brightness) + Colour(sky, sky * 0.3f, 0);
    }
  }
  cv::Mat picture;
  cv::resize(small, picture, {LightTexturePainter::kTextureWidth, LightTexturePainter::kTextureHeight}, 0, 0,
             cv::INTER_CUBIC);
  return picture;
}

cv::Mat bokeh(Dice& dice) {
  cv::Mat picture(LightTexturePainter::kTextureHeight, LightTexturePainter::kTextureWidth, CV_32FC3,
                  cv::Scalar::all(0));
  // Two colours per picture; each disc takes a random mix of them, which keeps the discs in one
  // range of hues.
  const Colour palette[2] = {brightColour(dice), brightColour(dice)};
  const int discs = dice.integer(25, 60);
  for (int i = 0; i < discs; ++i) {
    const float blend = static_cast<float>(dice.uniform(0, 1));
    addDisc(picture, {dice.uniform(0, picture.cols), dice.uniform(0, picture.rows)},
            dice.uniform(0.02, 0.1) * picture.rows, palette[0] * blend + palette[1] * (1 - blend),
            dice.uniform(0.15, 0.55));
  }
  cv::GaussianBlur(picture, picture, {0, 0}, 1.5);
  return picture;
}

cv::Mat paint(LightCategory category, int index) {
  // Steps of 1000 keep the categories' seeds apart as long as an index stays below 1000. Adding a
  // texture at the end of a category changes no other picture.
  Dice dice(kSeed + static_cast<std::uint32_t>(category) * 1000 + static_cast<std::uint32_t>(index));
  switch (category) {
    case LightCategory::Leak:
      return lightLeak(dice);
    case LightCategory::Flare:
      return lensFlare(dice);
    case LightCategory::Aurora:
      return aurora(dice);
    case LightCategory::Bokeh:
      return bokeh(dice);
  }
  // Reached only by a value outside the four cases, which yields an empty picture.
  return {};
}

std::vector<std::uint8_t> jpeg(const cv::Mat& picture) {
  cv::Mat bytes;
  // The conversion saturates: 1.5 would be 382 and is stored as 255. Bright overlaps are clipped
  // here and nowhere earlier.
  picture.convertTo(bytes, CV_8UC3, 255.0);
  std::vector<std::uint8_t> encoded;
  cv::imencode(".jpg", bytes, encoded, {cv::IMWRITE_JPEG_QUALITY, kJpegQuality});
  return encoded;
}

}  // namespace

int LightTexturePainter::textureCount(LightCategory category) {
  return category == LightCategory::Flare ? 26 : 25;
}

std::string LightTexturePainter::textureWord(LightCategory category) {
  // Indexed by the category's numeric value, so the order must follow the enumeration, here and in
  // iconWord().
  static constexpr std::array<const char*, 4> kWords = {"light_leak", "lens_flare", "north_light",
                                                        "light_bokeh"};
  return kWords[static_cast<std::size_t>(category)];
}

std::string LightTexturePainter::iconWord(LightCategory category) {
  static constexpr std::array<const char*, 4> kWords = {"lightLeakIcon", "lensFlareIcon", "northLightIcon",
                                                        "lightBokehIcon"};
  return kWords[static_cast<std::size_t>(category)];
}

LightAsset LightTexturePainter::texture(LightCategory category, int index) {
  // The file name counts from 1 while the index counts from 0. Textures from kBuiltInCount on go
  // to the pack folder.
  return {textureWord(category) + std::to_string(index + 1) + ".jpg",
          index < kBuiltInCount ? "lights" : "packs/light_textures", jpeg(paint(category, index))};
}

LightAsset LightTexturePainter::icon(LightCategory category, int index) {
  cv::Mat small;
  // Paints the full picture again before reducing it, because the painters work at the texture's
  // size. Icons go to the lights folder even when their texture belongs to the pack.
  cv::resize(paint(category, index), small, {kIconWidth, kIconHeight}, 0, 0, cv::INTER_AREA);
  return {iconWord(category) + std::to_string(index + 1) + ".jpg", "lights", jpeg(small)};
}

std::vector<LightAsset> LightTexturePainter::all() {
  std::vector<LightAsset> assets;
  for (const auto category :
       {LightCategory::Leak, LightCategory::Flare, LightCategory::Aurora, LightCategory::Bokeh}) {
    for (int index = 0; index < textureCount(category); ++index) {
      assets.push_back(texture(category, index));
      assets.push_back(icon(category, index));
    }
  }
  return assets;
}

}  // namespace effectassets
