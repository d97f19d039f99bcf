// Edge map of the lasso and polygon magnets: Canny's gradient, directional
// non-maximum suppression with a double threshold, and one hysteresis pass.
// Each is a one-draw filter pass over a full-target quad; neighbours are read
// texel by texel, clamped at the border. Fragment uniforms start at binding 16.
// Last, the smart brush's edge map: the shaped magnitude of the same gradient.

// The constants and the steps of every edge program, these passes' and the
// grouped-row chain's (plat::gpu::EdgeMap, which is handed this text).
//= edgeSteps
const vec3 kEdgeLumaWeights = vec3(0.299, 0.587, 0.114);
// Magnitudes are stored divided by this, so that a full-contrast step
// (Sobel magnitude about 1.6 after the blur) stays below 1.0 and neighbours
// that differ are not clamped to a tie.
const float kMagnitudeScale = 4.0;
// The suppression writes strong edges as 1.0 and weak ones as 0.5.
const float kStrong = 1.0;
const float kWeak = 0.5;
// The 3 x 3 Sobel gradient of the intensities around a pixel. Red: its
// magnitude / kMagnitudeScale; green: its direction as one of four sectors
// (0 horizontal, 1 diagonal down-right, 2 vertical, 3 diagonal up-right),
// stored as (sector + 0.5) / 4.
vec4 edgeGradient(float topLeft, float top, float topRight, float left, float right, float bottomLeft,
                  float bottom, float bottomRight) {
  float gx = (topRight + 2.0 * right + bottomRight) - (topLeft + 2.0 * left + bottomLeft);
  float gy = (bottomLeft + 2.0 * bottom + bottomRight) - (topLeft + 2.0 * top + topRight);
  float magnitude = length(vec2(gx, gy));
  // The angle folded into [0, 180) degrees, rounded to the nearest 45.
  float angle = degrees(atan(gy, gx));
  if (angle < 0.0) angle += 180.0;
  float sector = mod(floor((angle + 22.5) / 45.0), 4.0);
  return vec4(magnitude / kMagnitudeScale, (sector + 0.5) / 4.0, 0.0, 1.0);
}

// The step to the next pixel along a stored gradient's direction.
ivec2 edgeDirection(vec4 gradient) {
  int sector = clamp(int(gradient.g * 4.0), 0, 3);
  return sector == 0 ? ivec2(1, 0) : sector == 1 ? ivec2(1, 1) : sector == 2 ? ivec2(0, 1) : ivec2(1, -1);
}

// A pixel's mark after suppression: kStrong or kWeak where its magnitude is
// the largest along its direction and passes the upper or lower threshold,
// else 0. Strict on one side only, so that a plateau of two equal pixels
// across a step keeps exactly one of them.
float edgeMark(float magnitude, float before, float after, float lowerThreshold, float upperThreshold) {
  bool isMaximum = magnitude > before && magnitude >= after;
  float value = magnitude * kMagnitudeScale;
  return !isMaximum ? 0.0 : value >= upperThreshold ? kStrong : value >= lowerThreshold ? kWeak : 0.0;
}

// Hysteresis: a strong pixel is an edge, a weak one when its strongest
// neighbour is strong.
bool edgeKept(float centre, float strongestNeighbour) {
  float threshold = 0.5 * (kStrong + kWeak);
  return centre >= threshold || (centre >= 0.5 * kWeak && strongestNeighbour >= threshold);
}
//= end

ivec2 edgeTexel(sampler2D image, vec2 coordinate) {
  ivec2 size = textureSize(image, 0);
  return clamp(ivec2(coordinate * vec2(size)), ivec2(0), size - 1);
}

vec4 edgeFetch(sampler2D image, ivec2 texel, ivec2 offset) {
  return texelFetch(image, clamp(texel + offset, ivec2(0), textureSize(image, 0) - 1), 0);
}

//! fragment sobel_filter_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
float intensity(ivec2 texel, ivec2 offset) {
  return dot(edgeFetch(sourceTexture, texel, offset).rgb, kEdgeLumaWeights);
}
void main() {
  ivec2 p = edgeTexel(sourceTexture, texCoord);
  fragColor = edgeGradient(intensity(p, ivec2(-1, -1)), intensity(p, ivec2(0, -1)), intensity(p, ivec2(1, -1)),
                           intensity(p, ivec2(-1, 0)), intensity(p, ivec2(1, 0)), intensity(p, ivec2(-1, 1)),
                           intensity(p, ivec2(0, 1)), intensity(p, ivec2(1, 1)));
}

//! fragment directional_non_maximum_suppression_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(std430, binding = 16) readonly buffer LowerThreshold { float lowerThreshold; };
layout(std430, binding = 17) readonly buffer UpperThreshold { float upperThreshold; };
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  ivec2 p = edgeTexel(sourceTexture, texCoord);
  vec4 centre = texelFetch(sourceTexture, p, 0);
  ivec2 along = edgeDirection(centre);
  float mark = edgeMark(centre.r, edgeFetch(sourceTexture, p, -along).r, edgeFetch(sourceTexture, p, along).r,
                        lowerThreshold, upperThreshold);
  fragColor = vec4(mark, mark, mark, 1.0);
}

//! fragment weak_pixel_inlcusion_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  ivec2 p = edgeTexel(sourceTexture, texCoord);
  float centre = texelFetch(sourceTexture, p, 0).r;
  float strongest = 0.0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx != 0 || dy != 0) strongest = max(strongest, edgeFetch(sourceTexture, p, ivec2(dx, dy)).r);
  float value = edgeKept(centre, strongest) ? 1.0 : 0.0;
  fragColor = vec4(value, value, value, 1.0);
}

//! vertex edge_detector_vertex_shader
layout(std430, binding = 0) readonly buffer EdgeQuadPositions { vec2 positions[]; };
layout(std430, binding = 1) readonly buffer EdgeQuadTexCoords { vec2 texCoords[]; };
layout(std430, binding = 2) readonly buffer EdgeTexelSize { vec2 texelSize; };
layout(location = 0) out vec2 texCoord;
layout(location = 1) out vec2 texel;
void main() {
  gl_Position = vec4(positions[gl_VertexID], 0.0, 1.0);
  texCoord = texCoords[gl_VertexID];
  texel = texelSize;
}

// The Sobel magnitude of the luminance (neighbours sampled one texel apart),
// raised to the shaping power so that faint edges still count.
//! fragment edge_detector_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(std430, binding = 16) readonly buffer EdgeShape { float shaping; };
layout(location = 0) in vec2 texCoord;
layout(location = 1) in vec2 texel;
layout(location = 0) out vec4 fragColor;
float luminanceAt(int i, int j) {
  return dot(texture(sourceTexture, texCoord + vec2(i, j) * texel).rgb, kEdgeLumaWeights);
}
void main() {
  vec4 gradient = edgeGradient(luminanceAt(-1, -1), luminanceAt(0, -1), luminanceAt(1, -1), luminanceAt(-1, 0),
                               luminanceAt(1, 0), luminanceAt(-1, 1), luminanceAt(0, 1), luminanceAt(1, 1));
  float edge = pow(clamp(gradient.r, 0.0, 1.0), shaping);
  fragColor = vec4(edge, edge, edge, 1.0);
}
