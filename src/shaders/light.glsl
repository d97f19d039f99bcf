// Light and shadow effects. The functions below the markers each declare
// their own bindings; what precedes the first marker is shared by all.

// Long and radial shadows: a shadow reaches `len` (a fraction of the image's
// longer side) along a direction in pixel axes. Coverage is the alpha of the
// texel under a point, zero outside the image. tests/support/ShadowEffectReference
// is the C++ twin of these laws; change both together.
float shadowEffectCoverageAt(sampler2D tex, vec2 uv) {
  ivec2 size = textureSize(tex, 0);
  ivec2 texel = ivec2(floor(uv * vec2(size)));
  if (any(lessThan(texel, ivec2(0))) || any(greaterThanEqual(texel, size))) return 0.0;
  return texelFetch(tex, texel, 0).a;
}

// The texture-coordinate offset of a reach of `len` along unit `dir`, for an
// image whose width / height is `aspect`.
vec2 shadowEffectReach(vec2 dir, float len, float aspect) {
  vec2 perSide = aspect >= 1.0 ? vec2(1.0, aspect) : vec2(1.0 / aspect, 1.0);
  return dir * len * perSide;
}

// The unit direction from a pixel back towards the object casting a radial
// shadow on it: away from the centre for +1 (inward shadows), towards it for
// -1; zero on the centre itself.
vec2 shadowEffectRadialBack(vec2 uv, vec2 center, float direction, float aspect) {
  vec2 v = (center - uv) * (aspect >= 1.0 ? vec2(1.0, 1.0 / aspect) : vec2(aspect, 1.0));
  float d = length(v);
  return d < 1e-6 ? vec2(0.0) : -direction * v / d;
}

// The strongest coverage over the samples k = first..count at
// uv + reach * k / count; pos is k / count of the first covered sample, the
// pixel's distance from the object along the shadow.
float shadowEffectMarch(sampler2D tex, vec2 uv, vec2 reach, int first, int count, out float pos) {
  float best = 0.0;
  pos = 0.0;
  for (int k = first; k <= count; ++k) {
    float t = float(k) / float(count);
    float a = shadowEffectCoverageAt(tex, uv + reach * t);
    if (a > 0.0 && best == 0.0) pos = t;
    best = max(best, a);
  }
  return best;
}

// One pixel step per sample over the helper's reach.
int shadowEffectHelperCount(sampler2D tex, float len) {
  ivec2 size = textureSize(tex, 0);
  return max(1, int(ceil(len * float(max(size.x, size.y)))));
}

// The layer pixel over its shadow coloured from the ramp at `pos`, straight
// alpha; the eraser keeps the layer.
vec4 shadowEffectComposite(vec4 pixel, float cover, float pos, sampler2D ramp, float opacity, vec4 eraser) {
  vec4 colour = texelFetch(ramp, ivec2(min(int(pos * 256.0), 255), 0), 0);
  float shadowAlpha = cover * colour.a * opacity;
  float alpha = pixel.a + shadowAlpha * (1.0 - pixel.a);
  vec3 rgb = alpha > 0.0 ? (pixel.rgb * pixel.a + colour.rgb * shadowAlpha * (1.0 - pixel.a)) / alpha : vec3(0.0);
  return mix(vec4(rgb, alpha), pixel, eraser.a);
}

//! fragment long_shadow_helper_filter_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(std430, binding = 16) readonly buffer LongShadowHelperLength { float helperLength; };
layout(std430, binding = 17) readonly buffer LongShadowHelperAngle { float helperAngle; };
layout(std430, binding = 18) readonly buffer LongShadowHelperAspect { float helperAspect; };
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  vec2 reach = shadowEffectReach(vec2(cos(helperAngle), sin(helperAngle)), helperLength, helperAspect);
  float pos;
  float cover = shadowEffectMarch(sourceTexture, texCoord, reach, 0,
                                  shadowEffectHelperCount(sourceTexture, helperLength), pos);
  fragColor = vec4(0.0, 0.0, 0.0, cover);
}

//! fragment long_shadow_filter_fragment_shader
layout(std430, binding = 16) readonly buffer LongShadowBaseUniforms {
  float layerAlpha;
  float reserved;
  vec2 imageSize;
  vec2 inverseImageSize;
};
layout(std430, binding = 17) readonly buffer KPLongShadowUniforms {
  float shadowLength;
  float shadowAngle;
  float shadowOpacity;
  int shadowSteps;
};
layout(binding = 0) uniform sampler2D inputTexture;
layout(binding = 1) uniform sampler2D prerenderedShadow;
layout(binding = 2) uniform sampler2D rampTexture;
layout(binding = 3) uniform sampler2D eraserTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  if (any(lessThan(texCoord, vec2(0.0))) || any(greaterThan(texCoord, vec2(1.0)))) {
    fragColor = vec4(0.0);
    return;
  }
  vec4 pixel = texture(inputTexture, texCoord);
  ivec2 size = textureSize(prerenderedShadow, 0);
  vec2 reach = shadowEffectReach(vec2(cos(shadowAngle), sin(shadowAngle)), shadowLength,
                                 float(size.x) / float(size.y));
  float pos;
  float cover = shadowEffectMarch(prerenderedShadow, texCoord, reach, 1, max(shadowSteps, 1), pos);
  vec4 result = shadowEffectComposite(pixel, cover, pos, rampTexture, shadowOpacity,
                                      texture(eraserTexture, texCoord));
  fragColor = vec4(result.rgb, result.a * layerAlpha);
}

//! fragment radial_shadow_helper_filter_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(std430, binding = 16) readonly buffer RadialShadowHelperLength { float helperLength; };
layout(std430, binding = 17) readonly buffer RadialShadowHelperCenter { vec2 helperCenter; };
layout(std430, binding = 18) readonly buffer RadialShadowHelperDirection { float helperDirection; };
layout(std430, binding = 19) readonly buffer RadialShadowHelperAspect { float helperAspect; };
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  vec2 back = shadowEffectRadialBack(texCoord, helperCenter, helperDirection, helperAspect);
  vec2 reach = shadowEffectReach(back, helperLength, helperAspect);
  float pos;
  float cover = shadowEffectMarch(sourceTexture, texCoord, reach, 0,
                                  shadowEffectHelperCount(sourceTexture, helperLength), pos);
  fragColor = vec4(0.0, 0.0, 0.0, cover);
}

//! fragment radial_shadow_filter_fragment_shader
layout(std430, binding = 16) readonly buffer RadialShadowBaseUniforms {
  float layerAlpha;
  float reserved;
  vec2 imageSize;
  vec2 inverseImageSize;
};
layout(std430, binding = 17) readonly buffer KPRadialShadowUniforms {
  float shadowLength;
  float reserved0;
  vec2 shadowCenter;
  float shadowOpacity;
  float shadowDirection;
  int shadowSteps;
  float reserved1;
};
layout(binding = 0) uniform sampler2D inputTexture;
layout(binding = 1) uniform sampler2D prerenderedShadow;
layout(binding = 2) uniform sampler2D rampTexture;
layout(binding = 3) uniform sampler2D eraserTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  if (any(lessThan(texCoord, vec2(0.0))) || any(greaterThan(texCoord, vec2(1.0)))) {
    fragColor = vec4(0.0);
    return;
  }
  vec4 pixel = texture(inputTexture, texCoord);
  ivec2 size = textureSize(prerenderedShadow, 0);
  float aspect = float(size.x) / float(size.y);
  vec2 back = shadowEffectRadialBack(texCoord, shadowCenter, shadowDirection, aspect);
  vec2 reach = shadowEffectReach(back, shadowLength, aspect);
  float pos;
  float cover = shadowEffectMarch(prerenderedShadow, texCoord, reach, 1, max(shadowSteps, 1), pos);
  vec4 result = shadowEffectComposite(pixel, cover, pos, rampTexture, shadowOpacity,
                                      texture(eraserTexture, texCoord));
  fragColor = vec4(result.rgb, result.a * layerAlpha);
}
