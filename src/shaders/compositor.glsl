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
// (end of the blend functions that generated programs copy)

// The image blender's fragment stage for one mode: the blend image (texture 0)
// over the base (texture 1) at the uniform alpha; over a transparent base the
// mode has no effect.
#define IMAGE_BLENDER_FRAGMENT(BLEND)                                                                      \
  layout(std430, binding = 16) readonly buffer ImageBlenderUniforms {                                     \
    float blendAlpha;                                                                                      \
    int blendMode;                                                                                         \
    float clearBeforeBlend;                                                                                \
  };                                                                                                       \
  layout(binding = 0) uniform sampler2D blendTexture;                                                      \
  layout(binding = 1) uniform sampler2D baseTexture;                                                       \
  layout(location = 0) in vec2 texCoord;                                                                   \
  layout(location = 0) out vec4 fragColor;                                                                 \
  void main() {                                                                                            \
    vec4 top = texture(blendTexture, texCoord);                                                            \
    vec4 bottom = mix(texture(baseTexture, texCoord), vec4(0.0), clearBeforeBlend);                        \
    float alpha = top.a * blendAlpha;                                                                      \
    vec3 blended = mix(top.rgb, BLEND(top.rgb, bottom.rgb), bottom.a);                                     \
    fragColor = vec4(mix(bottom.rgb, blended, alpha), max(bottom.a, alpha));                               \
  }

//! fragment blender_normal_fragment_shader
IMAGE_BLENDER_FRAGMENT(blendPixelsNormal)
//! fragment blender_multiply_fragment_shader
IMAGE_BLENDER_FRAGMENT(blendPixelsMultiply)
//! fragment blender_screen_fragment_shader
IMAGE_BLENDER_FRAGMENT(blendPixelsScreen)
//! fragment blender_overlay_fragment_shader
IMAGE_BLENDER_FRAGMENT(blendPixelsOverlay)
//! fragment blender_darken_fragment_shader
IMAGE_BLENDER_FRAGMENT(blendPixelsDarken)
//! fragment blender_lighten_fragment_shader
IMAGE_BLENDER_FRAGMENT(blendPixelsLighten)
//! fragment blender_color_dodge_fragment_shader
IMAGE_BLENDER_FRAGMENT(blendPixelsColorDodge)
//! fragment blender_color_burn_fragment_shader
IMAGE_BLENDER_FRAGMENT(blendPixelsColorBurn)
//! fragment blender_soft_light_fragment_shader
IMAGE_BLENDER_FRAGMENT(blendPixelsSoftLight)
//! fragment blender_hard_light_fragment_shader
IMAGE_BLENDER_FRAGMENT(blendPixelsHardLight)
//! fragment blender_difference_fragment_shader
IMAGE_BLENDER_FRAGMENT(blendPixelsDifference)
//! fragment blender_exclusion_fragment_shader
IMAGE_BLENDER_FRAGMENT(blendPixelsExclusion)
//! fragment blender_hue_fragment_shader
IMAGE_BLENDER_FRAGMENT(blendPixelsHue)
//! fragment blender_saturation_fragment_shader
IMAGE_BLENDER_FRAGMENT(blendPixelsSaturation)
//! fragment blender_color_fragment_shader
IMAGE_BLENDER_FRAGMENT(blendPixelsColor)
//! fragment blender_luminosity_fragment_shader
IMAGE_BLENDER_FRAGMENT(blendPixelsLuminosity)
//! fragment blender_plus_darker_fragment_shader
IMAGE_BLENDER_FRAGMENT(blendPixelsPlusDarker)
//! fragment blender_plus_lighter_fragment_shader
IMAGE_BLENDER_FRAGMENT(blendPixelsPlusLighter)
