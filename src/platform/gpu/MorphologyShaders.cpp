/*
 * Generates the GLSL for the morphology passes, with the kernel's shape written into the text as
 * constants. The sources share a prelude that fixes minimum or maximum, so one generator serves
 * both operations. Taking a minimum or maximum twice over the same pixel changes nothing, and the
 * generators lean on this for overlapping runs, overlapping squares and clamped border reads. Some
 * sources form chains, where one reads the layers another wrote, and their layouts have to agree.
 */
#include "platform/gpu/MorphologyShaders.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "platform/gpu/FragmentPass.h"

namespace plat::gpu::morphology {

namespace {

// The neutral value lies beyond ordinary pixel values, so combining it with a pixel returns the
// pixel. The fragment sources assign to result without declaring it; whoever builds them must
// supply that output.
std::string prelude(bool erode) {
  return fmt::format(
      "const vec4 neutralValue = vec4({});\n"
      "vec4 combine(vec4 a, vec4 b) {{ return {}(a, b); }}\n",
      erode ? "1.0e30" : "-1.0e30", erode ? "min" : "max");
}

// Folds `reads` (GLSL expressions) into `result`.
std::string foldReads(const std::vector<std::string>& reads) {
  // Starting from the first read saves one combine. Without reads the neutral value itself is the
  // output.
  if (reads.empty()) return "  result = neutralValue;\n";
  std::string body = "  vec4 value = " + reads.front() + ";\n";
  for (size_t index = 1; index < reads.size(); ++index) {
    body += "  value = combine(value, " + reads[index] + ");\n";
  }
  return body + "  result = value;\n";
}

}  // namespace

// With clampExact a read past the border lands on an edge pixel that the window holds anyway: at
// pixel (0, 0) the offset (-1, 0) reads (0, 0) again. Pass it only for windows accepted by
// holdsBoxesToCentre; for others the clamped pixel could lie outside the window.
std::string windowSource(bool erode, const std::vector<Offset>& offsets, bool clampExact) {
  std::string text = prelude(erode) +
                     "layout(binding = 0) uniform sampler2D source;\n"
                     "ivec2 pixel;\n"
                     "ivec2 last;\n";
  text += clampExact ? "vec4 at(int x, int y) { return texelFetch(source, clamp(pixel + ivec2(x, y), "
                       "ivec2(0), last), 0); }\n"
                     : "vec4 at(int x, int y) {\n"
                       "  ivec2 q = pixel + ivec2(x, y);\n"
                       "  bool inside = all(greaterThanEqual(q, ivec2(0))) && all(lessThanEqual(q, last));\n"
                       "  return inside ? texelFetch(source, clamp(q, ivec2(0), last), 0) : neutralValue;\n"
                       "}\n";
  std::vector<std::string> reads;
  for (const Offset& offset : offsets) reads.push_back(fmt::format("at({}, {})", offset.x, offset.y));
  return text +
         "void main() {\n"
         "  pixel = ivec2(gl_FragCoord.xy);\n"
         "  last = textureSize(source, 0) - 1;\n" +
         foldReads(reads) + "}\n";
}

// Tests whether the box between each offset and the centre lies in the window. A plus of five
// pixels passes; (0, 0) with (1, 1) fails, because (0, 1) is absent. A step of 0 finds the pixel
// itself. An empty list leaves the centre unset and returns false.
bool holdsBoxesToCentre(const std::vector<Offset>& offsets) {
  int radius = 0;
  for (const Offset& offset : offsets) radius = std::max({radius, std::abs(offset.x), std::abs(offset.y)});
  const int side = 2 * radius + 1;
  std::vector<bool> inside(size_t(side) * size_t(side));
  auto at = [&](int x, int y) { return inside[size_t(y + radius) * size_t(side) + size_t(x + radius)]; };
  for (const Offset& offset : offsets) {
    inside[size_t(offset.y + radius) * size_t(side) + size_t(offset.x + radius)] = true;
  }
  // By induction on the distance to the centre: each pixel's neighbours one
  // step towards the centre along each axis must be there too.
  for (const Offset& offset : offsets) {
    const int stepX = offset.x > 0 ? 1 : offset.x < 0 ? -1 : 0;
    const int stepY = offset.y > 0 ? 1 : offset.y < 0 ? -1 : 0;
    if (!at(offset.x - stepX, offset.y) || !at(offset.x, offset.y - stepY)) return false;
  }
  return at(0, 0);
}

// Each run must include offset 0, since its extremes are joined from a left and a right part that
// both start there. The longest reach decides the reads: runs -1..1 and -3..3 together cost 7, as
// the narrower one reuses left1 and right1.
std::string rowRunsSource(bool erode, const std::vector<Run>& runs) {
  int left = 0, right = 0;
  for (const Run& run : runs) {
    left = std::min(left, run.first);
    right = std::max(right, run.last);
  }
  std::string text = prelude(erode) + R"(layout(binding = 0) uniform sampler2D source;
ivec2 pixel;
int last;
vec4 at(int x) { return texelFetch(source, ivec2(clamp(pixel.x + x, 0, last), pixel.y), 0); }
)";
  for (size_t k = 1; k < runs.size(); ++k)
    text += fmt::format("layout(location = {0}) out vec4 run{0};\n", k);
  // Extremes from the centre outwards, to the left and to the right.
  text += "void main() {\n  pixel = ivec2(gl_FragCoord.xy);\n  last = textureSize(source, 0).x - 1;\n";
  text += "  vec4 left0 = at(0);\n  vec4 right0 = left0;\n";
  for (int x = 1; x <= -left; ++x)
    text += fmt::format("  vec4 left{} = combine(left{}, at(-{}));\n", x, x - 1, x);
  for (int x = 1; x <= right; ++x)
    text += fmt::format("  vec4 right{} = combine(right{}, at({}));\n", x, x - 1, x);
  for (size_t k = 0; k < runs.size(); ++k) {
    text +=
        fmt::format("  {} = combine(left{}, right{});\n",
                    k == 0 ? std::string("result") : fmt::format("run{}", k), -runs[k].first, runs[k].last);
  }
  return text + "}\n";
}

// Entry dy + radius of runOf names the layer to read for that row, and negative entries are
// skipped. Clamping rows is exact because a row nearer the centre has a run at least as wide: at
// the top edge, the narrow run meant for the row above is already contained in the row's own.
std::string columnOfRunsSource(bool erode, const std::vector<int>& runOf) {
  const int radius = int(runOf.size() / 2);
  std::string text = prelude(erode) + R"(layout(binding = 0) uniform sampler2DArray runs;
ivec2 pixel;
int last;
vec4 at(int y, int run) { return texelFetch(runs, ivec3(pixel.x, clamp(pixel.y + y, 0, last), run), 0); }
void main() {
  pixel = ivec2(gl_FragCoord.xy);
  last = textureSize(runs, 0).y - 1;
)";
  std::vector<std::string> reads;
  for (int dy = -radius; dy <= radius; ++dy) {
    const int run = runOf[size_t(dy + radius)];
    if (run >= 0) reads.push_back(fmt::format("at({}, {})", dy, run));
  }
  return text + foldReads(reads) + "}\n";
}

// Each fragment computes four neighbouring outputs, at 4 * pixel + k. The shift by 2 and the mask
// 3 in the column variant undo the packing of the rows pass and hold only for four outputs: column
// 10 is texel 2 of layer 2.
std::string groupedLineSource(bool erode, bool horizontal, int span) {
  const int outputs = FragmentPass::kGroupedOutputs;
  std::string text = prelude(erode);
  for (int k = 1; k < outputs; ++k) text += fmt::format("layout(location = {0}) out vec4 result{0};\n", k);
  text += horizontal ? R"(layout(binding = 0) uniform sampler2D source;
ivec2 pixel;
int last;
vec4 at(int x) { return texelFetch(source, ivec2(clamp(x, 0, last), pixel.y), 0); }
void main() {
  pixel = ivec2(gl_FragCoord.xy);
  last = textureSize(source, 0).x - 1;
)"
                     : R"(layout(binding = 0) uniform sampler2DArray source;
ivec2 pixel;
int last;
vec4 at(int y) { return texelFetch(source, ivec3(pixel.x >> 2, clamp(y, 0, last), pixel.x & 3), 0); }
void main() {
  pixel = ivec2(gl_FragCoord.xy);
  last = textureSize(source, 0).y - 1;
)";
  text += fmt::format("  int first = {} * {} - {};\n", horizontal ? "pixel.x" : "pixel.y", outputs, span / 2);
  for (int tap = 0; tap < span + outputs - 1; ++tap)
    text += fmt::format("  vec4 t{0} = at(first + {0});\n", tap);
  // Output k covers reads k ... k + span - 1; all of them share the middle.
  const int shared = outputs - 1, sharedEnd = span - 1;
  // Span 5 reads t0 to t7 and shares t3 and t4, so output 0 adds t0 to t2 and output 3 adds t5 to
  // t7. Span 3 has no read common to all four outputs and folds each one separately.
  if (shared < sharedEnd) {
    text += fmt::format("  vec4 middle = t{};\n", shared);
    for (int tap = shared + 1; tap <= sharedEnd; ++tap)
      text += fmt::format("  middle = combine(middle, t{});\n", tap);
  }
  for (int k = 0; k < outputs; ++k) {
    std::string value = shared < sharedEnd ? "middle" : "";
    for (int tap = k; tap < k + span; ++tap) {
      if (shared < sharedEnd && tap >= shared && tap <= sharedEnd) continue;
      value = value.empty() ? fmt::format("t{}", tap) : fmt::format("combine({}, t{})", value, tap);
    }
    text += fmt::format("  {} = {};\n", k == 0 ? std::string("result") : fmt::format("result{}", k), value);
  }
  return text + "}\n";
}

// One invocation writes span outputs along a line with 2 * span - 1 reads. Suffix s_i covers first
// + i - radius to first + radius, and the prefix grows from there to the right. For span 7, output
// 2 joins s2, covering first - 1 to first + 3, with the prefix up to first + 5. Groups are rounded
// up, so surplus lines return early.
std::string runningSource(bool erode, bool horizontal, int span) {
  const std::string axis = horizontal ? "x" : "y";
  const std::string across = horizontal ? "y" : "x";
  const int radius = span / 2;
  // Unrolled, so the suffixes stay in registers instead of an indexed array.
  std::string suffixes = fmt::format("  vec4 s{} = at(first + {});\n", span - 1, radius);
  for (int i = span - 2; i >= 0; --i) {
    suffixes += fmt::format("  vec4 s{} = combine(s{}, at(first + {}));\n", i, i + 1, i - radius);
  }
  std::string outputs = "  imageStore(destination, position(first), s0);\n";
  outputs += fmt::format("  vec4 prefix = s{};\n", span - 1);
  // The last block may be cut short: size 100 with span 17 starts it at 85 and leaves 15 outputs,
  // after which the invocation returns.
  for (int i = 1; i < span; ++i) {
    outputs += fmt::format(
        "  if ({} >= count) return;\n  prefix = combine(prefix, at(first + {}));\n"
        "  imageStore(destination, position(first + {}), combine(s{}, prefix));\n",
        i, radius + i, i, i);
  }
  // Reads past the border take the edge pixel: exact, as every window holds
  // its own output pixel.
  return prelude(erode) +
         fmt::format(R"(layout(local_size_x = {}) in;
layout(binding = 0) uniform sampler2D source;
layout(binding = 0, DESTINATION_FORMAT) uniform writeonly image2D destination;
ivec2 size;
ivec2 position(int along) {{
  ivec2 p;
  p.{} = along;
  p.{} = int(gl_GlobalInvocationID.x);
  return p;
}}
vec4 at(int along) {{ return texelFetch(source, position(clamp(along, 0, size.{} - 1)), 0); }}
void main() {{
  size = textureSize(source, 0);
  if (int(gl_GlobalInvocationID.x) >= size.{}) return;
  int first = int(gl_GlobalInvocationID.y) * {};
  int count = size.{} - first;
)",
                     kRunningGroupWidth, axis, across, axis, across, span, axis) +
         suffixes + outputs + "}\n";
}

// Shifts the image by the radii and surrounds it with neutral values, so later reads need no
// border test. The fetch is clamped because texelFetch outside the texture is undefined.
std::string padSource(bool erode, int radiusX, int radiusY) {
  return prelude(erode) + fmt::format(R"(layout(binding = 1) uniform sampler2D source;
void main() {{
  ivec2 p = ivec2(gl_FragCoord.xy) - ivec2({}, {});
  ivec2 size = textureSize(source, 0);
  bool inside = all(greaterThanEqual(p, ivec2(0))) && all(lessThan(p, size));
  vec4 value = texelFetch(source, clamp(p, ivec2(0), size - 1), 0);
  result = inside ? value : neutralValue;
}}
)",
                                      radiusX, radiusY);
}

// A texel of level n holds the extreme of the square of side 2^n that starts there, joined from
// four squares of the level below. Level 3 combines 4x4 squares at offsets 0 and 4. Levels must be
// built in ascending order from 1.
std::string levelSource(bool erode) {
  // Clamped reads stay inside the square, so near the far edges it holds the
  // part that lies in the array.
  return prelude(erode) + R"(layout(binding = 0) uniform sampler2DArray levels;
layout(location = 1) uniform int level;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  ivec2 last = textureSize(levels, 0).xy - 1;
  int step = 1 << (level - 1);
  ivec2 q = min(p + ivec2(step), last);
  vec4 top = combine(texelFetch(levels, ivec3(p, level - 1), 0), texelFetch(levels, ivec3(q.x, p.y, level - 1), 0));
  vec4 bottom = combine(texelFetch(levels, ivec3(p.x, q.y, level - 1), 0), texelFetch(levels, ivec3(q, level - 1), 0));
  result = combine(top, bottom);
}
)";
}

// Square positions count from the kernel's top-left corner. With side 83 the radius is 41, so a
// square at (41, 41) starts at the output's own source pixel. Reads are not clamped and rely on
// the padding.
std::string shapeSource(bool erode, const std::vector<Square>& squares) {
  // The array is padded by the radii, so output p's kernel starts at p.
  std::string text = prelude(erode) + R"(layout(binding = 0) uniform sampler2DArray levels;
ivec2 pixel;
vec4 at(int x, int y, int level) { return texelFetch(levels, ivec3(pixel + ivec2(x, y), level), 0); }
)";
  if (squares.size() <= kLongestUnrolledShape) {
    std::vector<std::string> reads;
    for (const Square& square : squares) {
      reads.push_back(fmt::format("at({}, {}, {})", square.x, square.y, square.level));
    }
    return text + "void main() {\n  pixel = ivec2(gl_FragCoord.xy);\n" + foldReads(reads) + "}\n";
  }
  // Ragged shapes would make huge programs; a loop over a table builds fast.
  text += fmt::format("const ivec3 squares[{}] = ivec3[](", squares.size());
  // The table cannot be empty, as an empty list takes the unrolled branch; GLSL has no zero-length
  // arrays.
  for (size_t index = 0; index < squares.size(); ++index) {
    const Square& square = squares[index];
    text += fmt::format("{}ivec3({}, {}, {})", index ? ", " : "", square.x, square.y, square.level);
  }
  return text + R"();
void main() {
  pixel = ivec2(gl_FragCoord.xy);
  vec4 value = neutralValue;
  for (int index = 0; index < squares.length(); ++index) {
    value = combine(value, at(squares[index].x, squares[index].y, squares[index].z));
  }
  result = value;
}
)";
}

}  // namespace plat::gpu::morphology
