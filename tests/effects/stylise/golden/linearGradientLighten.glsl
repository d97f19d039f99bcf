// Compositor: the 18 blend modes, shared by the image blender below and by the
// programs the multi-layer blender, the blend projector and the blend filter
// projector generate at run time (they copy the text down to the end mark
// below into theirs).
//
// blendPixels<Key>(t, d) is the mode's colour for top colour t over bottom
// colour d; nothing clamps, the 8-bit target does on write.

const vec3 kYIQFromRGBY = vec3(0.299, 0.587, 0.114);
const vec3 kYIQFromRGBI = vec3(0.595716, -0.274453, -0.321263);
const vec3 kYIQFromRGBQ = vec3(0.211456, -0.522591, 0.31135);
const vec3 kRGBFromYIQR = vec3(1.0, 0.9563, 0.6210);
const vec3 kRGBFromYIQG = vec3(1.0, -0.2721, -0.6474);
const vec3 kRGBFromYIQB = vec3(1.0, -1.1070, 1.7046);

vec3 rgbToYIQ(vec3 c) { return vec3(dot(kYIQFromRGBY, c), dot(kYIQFromRGBI, c), dot(kYIQFromRGBQ, c)); }
vec3 yiqToRGB(vec3 c) { return vec3(dot(kRGBFromYIQR, c), dot(kRGBFromYIQG, c), dot(kRGBFromYIQB, c)); }
// Hue, saturation, intensity. A grey has no hue: I is nudged off the origin so
// that the angle stays defined, without turning colours whose I is negative.
vec3 yiqToHSI(vec3 c) {
  float i = (abs(c.y) < 0.001 && abs(c.z) < 0.001) ? 0.001 : c.y;
  return vec3(atan(c.z, i), sqrt(i * i + c.z * c.z), c.x);
}
vec3 hsiToYIQ(vec3 c) { return vec3(c.z, c.y * cos(c.x), c.y * sin(c.x)); }
vec3 rgbToHSI(vec3 c) { return yiqToHSI(rgbToYIQ(c)); }
vec3 hsiToRGB(vec3 c) { return yiqToRGB(hsiToYIQ(c)); }

vec3 blendPixelsNormal(vec3 t, vec3 d) { return t; }
vec3 blendPixelsMultiply(vec3 t, vec3 d) { return t * d; }
vec3 blendPixelsScreen(vec3 t, vec3 d) { return 1.0 - (1.0 - d) * (1.0 - t); }
vec3 blendPixelsOverlay(vec3 t, vec3 d) {
  return mix(2.0 * d * t, 1.0 - (1.0 - 2.0 * (d - 0.5)) * (1.0 - t), step(0.5, d));
}
vec3 blendPixelsDarken(vec3 t, vec3 d) { return min(d, t); }
vec3 blendPixelsLighten(vec3 t, vec3 d) { return max(d, t); }
vec3 blendPixelsColorDodge(vec3 t, vec3 d) { return d / max(vec3(0.0001), 1.0 - t); }
vec3 blendPixelsColorBurn(vec3 t, vec3 d) { return 1.0 - (1.0 - d) / (t + 0.0001); }
vec3 blendPixelsSoftLight(vec3 t, vec3 d) { return ((1.0 - d) * t + (1.0 - (1.0 - d) * (1.0 - t))) * d; }
vec3 blendPixelsHardLight(vec3 t, vec3 d) {
  vec3 above = 1.0 - (1.0 - 2.0 * (t - 0.5)) * (1.0 - d);
  return mix(2.0 * t * d, above, vec3(greaterThan(t, vec3(0.5))));
}
vec3 blendPixelsDifference(vec3 t, vec3 d) { return abs(d - t); }
vec3 blendPixelsExclusion(vec3 t, vec3 d) { return 0.5 - 2.0 * (d - 0.5) * (t - 0.5); }
// The four HSI modes work on I and Q directly: cos and sin of the hue
// atan2(Q, I) are I and Q over the saturation, so no angle is taken and
// turned back. yiqChroma is (I, Q) with I raised as yiqToHSI raises it; its
// direction is the hue, its length the saturation.
vec2 yiqChroma(vec3 c) { return vec2((abs(c.y) < 0.001 && abs(c.z) < 0.001) ? 0.001 : c.y, c.z); }
vec3 blendPixelsHue(vec3 t, vec3 d) {
  vec3 bottom = rgbToYIQ(d);
  return yiqToRGB(vec3(bottom.x, length(yiqChroma(bottom)) * normalize(yiqChroma(rgbToYIQ(t)))));
}
vec3 blendPixelsSaturation(vec3 t, vec3 d) {
  vec3 bottom = rgbToYIQ(d);
  return yiqToRGB(vec3(bottom.x, length(yiqChroma(rgbToYIQ(t))) * normalize(yiqChroma(bottom))));
}
vec3 blendPixelsColor(vec3 t, vec3 d) { return yiqToRGB(vec3(dot(kYIQFromRGBY, d), yiqChroma(rgbToYIQ(t)))); }
vec3 blendPixelsLuminosity(vec3 t, vec3 d) {
  return yiqToRGB(vec3(dot(kYIQFromRGBY, t), yiqChroma(rgbToYIQ(d))));
}
vec3 blendPixelsPlusDarker(vec3 t, vec3 d) { return d - (1.0 - t); }
vec3 blendPixelsPlusLighter(vec3 t, vec3 d) { return t + d; }

//! vertex linear_gradient_vertex_shader
// Both gradient fills: the unit quad placed by the transform.
layout(std430, binding = 0) readonly buffer GradientPositions { vec2 positions[]; };
layout(std430, binding = 1) readonly buffer GradientTexCoords { vec2 texCoords[]; };
layout(std430, binding = 3) readonly buffer GradientTransform { mat4 transform; };
layout(location = 0) out vec2 texCoord;
void main() {
  gl_Position = transform * vec4(positions[gl_VertexID], 0.0, 1.0);
  texCoord = texCoords[gl_VertexID];
}
//! fragment linear_gradient_fragment_shader
layout(binding = 0) uniform sampler2D inputTexture;
layout(binding = 1) uniform sampler2D colorTexture;
layout(binding = 2) uniform sampler2D maskTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;

// The ramp's colour at colorX blended over the layer in the mode, at the
// opacity; the layer's alpha stays, and where the eraser mask is opaque the
// layer stays.
void writeGradientPixel(vec4 inputPixel, float colorX, vec4 mask, float gradientAlpha) {
  vec3 gradientPixel = texture(colorTexture, vec2(colorX, 0.5)).rgb;
  vec3 blended = blendPixelsLighten(gradientPixel, inputPixel.rgb);
  vec4 result = vec4(mix(inputPixel.rgb, blended, gradientAlpha), inputPixel.a);
  fragColor = mix(result, inputPixel, mask.a);
}
layout(std430, binding = 17) readonly buffer LinearGradientFilterFSUniform {
  vec2 point1;
  vec2 point2;
  vec4 preLine1;
  vec4 preLine2;
  float aspect;
  float gradientAlpha;
};

// Signed distance from the line through the first segment, in units of its
// length (0.2, hence the factor 5).
float distanceOfPointFromLine(vec2 p, vec4 line) {
  float x1 = line.x, y1 = line.y, x2 = line.z, y2 = line.w;
  if (y2 == y1 && x2 < x1) {
    float t = x1; x1 = x2; x2 = t;
  }
  if (x2 == x1 && y2 < y1) {
    float t = y1; y1 = y2; y2 = t;
  }
  return ((x2 - x1) * (y1 - p.y) - (x1 - p.x) * (y2 - y1)) * 5.0;
}

void main() {
  vec4 inputPixel = texture(inputTexture, texCoord);
  vec4 mask = texture(maskTexture, texCoord);
  float maxDist = distance(point1, point2);
  float colorX = clamp(distanceOfPointFromLine(texCoord, preLine1) / maxDist, 0.0, 1.0);
  writeGradientPixel(inputPixel, colorX, mask, gradientAlpha);
}