// Light and shadow effects: fragment functions over the filter projector's
// vertex stages. Fragment buffer 0 (binding 16) holds the base uniforms, the
// layer image is texture 0, an effect's block is at binding 17; each effect
// binds its eraser selection at its own texture index. Colours are straight
// (not premultiplied).

// The mask-edge effects (contour, inner glow, outline, spark). Every formula
// here has a C++ twin in tests/support/MaskEdgeReference, which the tests
// hold it to; change both together.

// Straight-alpha `top` over `bottom`; `bottom` itself where nothing shows.
vec4 maskEdgeOver(vec4 top, vec4 bottom) {
  float a = top.a + bottom.a * (1.0 - top.a);
  if (a <= 0.0) return bottom;
  return vec4((top.rgb * top.a + bottom.rgb * bottom.a * (1.0 - top.a)) / a, a);
}

// The effect where the eraser selection is clear, the layer where it is
// opaque, with the layer's opacity on top.
vec4 maskEdgeFinish(vec4 effect, vec4 layerPixel, float erased, float layerAlpha) {
  vec4 kept = mix(vec4(clamp(effect.rgb, 0.0, 1.0), clamp(effect.a, 0.0, 1.0)), layerPixel, erased);
  return vec4(kept.rgb, kept.a * layerAlpha);
}

// The band's position t (0 at its start, 1 at its end) of a distance.
float maskEdgeBandPosition(float distance, float diagonal, float bandStart, float bandEnd) {
  return (distance / diagonal - bandStart) / max(bandEnd - bandStart, 1e-6);
}

// Soft lines: 1 on the middle of each of `count` stripes across the band, 0
// between them.
float maskEdgeLines(float t, int count) {
  float phase = fract(t * float(count));
  return smoothstep(0.5, 1.0, 0.5 - 0.5 * cos(6.2831853 * phase));
}

// What every layer effect below reads: the base uniforms, the layer and the
// fragment's place on it. readLayer gives the layer's pixel; outside the
// layer it clears the fragment and gives false.
#define LIGHT_LAYER_INPUTS                                                                       \
  layout(std430, binding = 16) readonly buffer LightLayerBaseUniforms {                          \
    float layerAlpha;                                                                            \
    float reserved;                                                                              \
    vec2 imageSize;                                                                              \
    vec2 inverseImageSize;                                                                       \
  };                                                                                             \
  layout(binding = 0) uniform sampler2D inputTexture;                                            \
  layout(location = 0) in vec2 texCoord;                                                         \
  layout(location = 0) out vec4 fragColor;                                                       \
  bool readLayer(out vec4 pixel) {                                                               \
    if (any(lessThan(texCoord, vec2(0.0))) || any(greaterThan(texCoord, vec2(1.0)))) {           \
      fragColor = vec4(0.0);                                                                     \
      return false;                                                                              \
    }                                                                                            \
    pixel = texture(inputTexture, texCoord);                                                     \
    return true;                                                                                 \
  }

// What the contour and the glow read besides: ContourGlowFSBuffer, the
// distance field (pixels, red), the ramp and the selection; and the band
// position t of this fragment (0 at the band's start, 1 at its end). False
// (the fragment cleared) outside the layer.
#define MASK_EDGE_CONTOUR_GLOW_INPUTS                                                            \
  LIGHT_LAYER_INPUTS                                                                             \
  layout(std430, binding = 17) readonly buffer ContourGlowFSBuffer {                             \
    float diagonal;                                                                              \
    float padding0;                                                                              \
    float bandStart;                                                                             \
    float bandEnd;                                                                               \
    vec3 colourA;                                                                                \
    float padding1;                                                                              \
    vec3 colourB;                                                                                \
    float padding2;                                                                              \
    float fadeLimit;                                                                             \
    float fill;                                                                                  \
    int lineCount;                                                                               \
  };                                                                                             \
  layout(binding = 1) uniform sampler2D distanceField;                                           \
  layout(binding = 2) uniform sampler2D rampTexture;                                             \
  layout(binding = 3) uniform sampler2D selectionTexture;                                        \
  bool readBand(out vec4 pixel, out float t) {                                                   \
    if (!readLayer(pixel)) return false;                                                         \
    ivec2 size = textureSize(distanceField, 0);                                                  \
    float d = texelFetch(distanceField, clamp(ivec2(texCoord * vec2(size)), ivec2(0), size - 1), \
                         0).r;                                                                   \
    t = maskEdgeBandPosition(d, diagonal, bandStart, bandEnd);                                   \
    return true;                                                                                 \
  }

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

//! fragment edge_contour_filter_fragment_shader
MASK_EDGE_CONTOUR_GLOW_INPUTS
// Outside the subject: the band from bandStart to bandEnd (in diagonals from
// the opaque pixels) softened at both ends, its lines at full strength and
// the rest at 0.6 x fill, faded out from fadeLimit to its end, coloured by
// the ramp along the band and laid over the layer.
void main() {
  vec4 pixel;
  float t;
  if (!readBand(pixel, t)) return;
  float envelope = smoothstep(0.0, 0.1, t) * smoothstep(0.0, 0.1, 1.0 - t);
  float cover = max(maskEdgeLines(t, lineCount), fill * 0.6);
  float strength = envelope * cover * (1.0 - smoothstep(fadeLimit, 1.0, t));
  vec3 colour = texture(rampTexture, vec2(clamp(t, 0.0, 1.0), 0.5)).rgb;
  vec4 effect = maskEdgeOver(vec4(colour, strength), pixel);
  fragColor = maskEdgeFinish(effect, pixel, texture(selectionTexture, texCoord).a, layerAlpha);
}

//! fragment inner_glow_filter_fragment_shader
MASK_EDGE_CONTOUR_GLOW_INPUTS
// Inside the subject: the band (in diagonals from the clear pixels) rising
// at its start and faded out from fadeLimit to its end; one line fills it,
// more lines stripe it (the rest at 0.6 x fill). The ramp colour along the
// band is mixed into the layer's colour; the alpha stays.
void main() {
  vec4 pixel;
  float t;
  if (!readBand(pixel, t)) return;
  float envelope = smoothstep(0.0, 0.1, t) * (1.0 - smoothstep(fadeLimit, 1.0, t));
  float lines = lineCount <= 1 ? 1.0 : maskEdgeLines(t + 0.5 / float(lineCount), lineCount);
  float strength = envelope * max(lines, fill * 0.6);
  vec3 colour = texture(rampTexture, vec2(clamp(t, 0.0, 1.0), 0.5)).rgb;
  vec4 effect = vec4(mix(pixel.rgb, colour, strength), pixel.a);
  fragColor = maskEdgeFinish(effect, pixel, texture(selectionTexture, texCoord).a, layerAlpha);
}

//! fragment outline_filter_fragment_shader
LIGHT_LAYER_INPUTS
layout(std430, binding = 17) readonly buffer OutlineFSBuffer {
  vec3 colour;
  float padding0;
  float glow;
  int blurSourceScale;
};
layout(binding = 1) uniform sampler2D blurredMask;
layout(binding = 2) uniform sampler2D selectionTexture;
// The layer over its outline: solid where the blurred cut mask rises past a
// floor that sinks as the blur source grows; with glow, the solid part gives
// way to a halo following the blurred mask.
void main() {
  vec4 pixel;
  if (!readLayer(pixel)) return;
  float b = texture(blurredMask, texCoord).a;
  float floorLevel = 0.06 - 0.02 * float(blurSourceScale);
  float solid = smoothstep(floorLevel, floorLevel + 0.08, b);
  float cover = glow < 0.0 ? solid : clamp(solid * (1.0 - glow) + b * 3.0 * glow, 0.0, 1.0);
  vec4 effect = maskEdgeOver(pixel, vec4(colour, cover));
  fragColor = maskEdgeFinish(effect, pixel, texture(selectionTexture, texCoord).a, layerAlpha);
}

//! fragment electric_spark_filter_fragment_shader
LIGHT_LAYER_INPUTS
layout(std430, binding = 17) readonly buffer SparkFSBuffer {
  float constantHalf;
  float width;
  float spreadFactor;
  float distortion;
  float details;
  float fill;
  vec3 colour;
};
layout(binding = 1) uniform sampler2D blurredMask;
layout(binding = 2) uniform sampler2D patternTexture;
layout(binding = 3) uniform sampler2D selectionTexture;
// The layer over its spark: a ring where the blurred cut mask crosses one
// half, narrowed by spreadFactor, broken up by the pattern (red by
// distortion, green by details), brightened by width towards white at its
// core and drawn at fill.
void main() {
  vec4 pixel;
  if (!readLayer(pixel)) return;
  float m = texture(blurredMask, texCoord).a;
  vec4 noise = texture(patternTexture, texCoord);
  float ring = pow(clamp(4.0 * m * (1.0 - m), 0.0, 1.0), spreadFactor);
  float wobble = mix(1.0, 2.0 * noise.r, distortion);
  float grain = mix(1.0, 2.0 * noise.g, details * constantHalf);
  float g = clamp(ring * wobble * grain * (0.5 + 1.5 * width), 0.0, 1.0);
  vec3 spark = mix(colour, vec3(1.0), g * g * width);
  vec4 effect = maskEdgeOver(pixel, vec4(spark, g * fill));
  fragColor = maskEdgeFinish(effect, pixel, texture(selectionTexture, texCoord).a, layerAlpha);
}

//! fragment long_shadow_helper_filter_fragment_shader radial_shadow_helper_filter_fragment_shader:RADIAL_SHADOW
// The object's coverage marched back along the shadow, one pixel a step: at
// a fixed angle, or for the radial shadow away from or towards its centre.
layout(binding = 0) uniform sampler2D sourceTexture;
layout(std430, binding = 16) readonly buffer ShadowHelperLength { float helperLength; };
#ifdef RADIAL_SHADOW
layout(std430, binding = 17) readonly buffer RadialShadowHelperCenter { vec2 helperCenter; };
layout(std430, binding = 18) readonly buffer RadialShadowHelperDirection { float helperDirection; };
layout(std430, binding = 19) readonly buffer ShadowHelperAspect { float helperAspect; };
#else
layout(std430, binding = 17) readonly buffer LongShadowHelperAngle { float helperAngle; };
layout(std430, binding = 18) readonly buffer ShadowHelperAspect { float helperAspect; };
#endif
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
#ifdef RADIAL_SHADOW
  vec2 back = shadowEffectRadialBack(texCoord, helperCenter, helperDirection, helperAspect);
#else
  vec2 back = vec2(cos(helperAngle), sin(helperAngle));
#endif
  vec2 reach = shadowEffectReach(back, helperLength, helperAspect);
  float pos;
  float cover = shadowEffectMarch(sourceTexture, texCoord, reach, 0,
                                  shadowEffectHelperCount(sourceTexture, helperLength), pos);
  fragColor = vec4(0.0, 0.0, 0.0, cover);
}

//! fragment long_shadow_filter_fragment_shader radial_shadow_filter_fragment_shader:RADIAL_SHADOW
// The layer over its shadow, marched back over the prerendered shadow in
// shadowSteps steps along the same direction as its helper's.
LIGHT_LAYER_INPUTS
#ifdef RADIAL_SHADOW
layout(std430, binding = 17) readonly buffer KPRadialShadowUniforms {
  float shadowLength;
  float reserved0;
  vec2 shadowCenter;
  float shadowOpacity;
  float shadowDirection;
  int shadowSteps;
  float reserved1;
};
#else
layout(std430, binding = 17) readonly buffer KPLongShadowUniforms {
  float shadowLength;
  float shadowAngle;
  float shadowOpacity;
  int shadowSteps;
};
#endif
layout(binding = 1) uniform sampler2D prerenderedShadow;
layout(binding = 2) uniform sampler2D rampTexture;
layout(binding = 3) uniform sampler2D eraserTexture;
void main() {
  vec4 pixel;
  if (!readLayer(pixel)) return;
  ivec2 size = textureSize(prerenderedShadow, 0);
  float aspect = float(size.x) / float(size.y);
#ifdef RADIAL_SHADOW
  vec2 back = shadowEffectRadialBack(texCoord, shadowCenter, shadowDirection, aspect);
#else
  vec2 back = vec2(cos(shadowAngle), sin(shadowAngle));
#endif
  vec2 reach = shadowEffectReach(back, shadowLength, aspect);
  float pos;
  float cover = shadowEffectMarch(prerenderedShadow, texCoord, reach, 1, max(shadowSteps, 1), pos);
  vec4 result = shadowEffectComposite(pixel, cover, pos, rampTexture, shadowOpacity,
                                      texture(eraserTexture, texCoord));
  fragColor = vec4(result.rgb, result.a * layerAlpha);
}

//! vertex light_overlay_filter_vertex_shader
// Layer coordinates (0..1, y down) and where they fall in the light texture:
// turned about the offset by the angle in square units of the layer, then
// sized so that the texture keeps its own proportions (aspect) at 1 / invScale.
layout(std430, binding = 0) readonly buffer LightOverlayPositions { vec2 positions[]; };
layout(std430, binding = 1) readonly buffer LightOverlayTexCoords { vec2 texCoords[]; };
layout(std430, binding = 3) readonly buffer LightOverlayTransform { mat4 transform; };
layout(std430, binding = 4) readonly buffer KPLightOverlayVSUniforms {
  vec2 aspect;
  vec2 offset;
  float angle;
  float invScale;
};
layout(binding = 0) uniform sampler2D inputTexture;
layout(location = 0) out vec2 texCoord;
layout(location = 1) out vec2 lightCoord;
void main() {
  gl_Position = transform * vec4(positions[gl_VertexID], 0.0, 1.0);
  texCoord = texCoords[gl_VertexID];
  vec2 inputSize = vec2(textureSize(inputTexture, 0));
  float inputAspect = inputSize.y > 0.0 ? inputSize.x / inputSize.y : 1.0;
  vec2 square = (texCoord - offset) * vec2(inputAspect, 1.0);
  float c = cos(angle);
  float s = sin(angle);
  vec2 turned = vec2(c * square.x + s * square.y, -s * square.x + c * square.y);
  lightCoord = 0.5 + turned / vec2(inputAspect, 1.0) * aspect * invScale;
}

//! fragment light_overlay_filter_fragment_shader
// The light screened onto the layer at `amount`; with modifyAlpha 1 the light
// also raises the alpha (where the layer is clear, the light's own colour
// shows). Where the eraser selection is opaque the layer stays.
LIGHT_LAYER_INPUTS
layout(std430, binding = 17) readonly buffer KPLightOverlayFSUniforms {
  float amount;
  float modifyAlpha;
};
layout(binding = 1) uniform sampler2D lightTexture;
layout(binding = 2) uniform sampler2D selectionTexture;
layout(location = 1) in vec2 lightCoord;
void main() {
  vec4 pixel;
  if (!readLayer(pixel)) return;
  bool inside = all(greaterThanEqual(lightCoord, vec2(0.0))) && all(lessThanEqual(lightCoord, vec2(1.0)));
  vec3 light = inside ? clamp(texture(lightTexture, lightCoord).rgb, 0.0, 1.0) * amount : vec3(0.0);
  vec3 screened = 1.0 - (1.0 - pixel.rgb) * (1.0 - light);
  float strength = max(light.r, max(light.g, light.b));
  float lightAlpha = strength * modifyAlpha;
  float alpha = pixel.a + (1.0 - pixel.a) * lightAlpha;
  vec3 lightColour = strength > 0.0 ? light / strength : vec3(0.0);
  vec3 colour = alpha > 0.0 ? (screened * pixel.a + lightColour * lightAlpha * (1.0 - pixel.a)) / alpha : pixel.rgb;
  vec4 result = mix(vec4(colour, alpha), pixel, texture(selectionTexture, texCoord).a);
  fragColor = vec4(result.rgb, result.a * layerAlpha);
}
// The light wrap is compiled at run time from these named texts, after the
// compositor's blend text, with BLEND_FUNC replaced by the mode's function.
#if 0
//= light_wrap_vertex_template
layout(std430, binding = 0) readonly buffer LightWrapPositions { vec2 positions[]; };
layout(std430, binding = 1) readonly buffer LightWrapTexCoords { vec2 texCoords[]; };
layout(std430, binding = 3) readonly buffer LightWrapTransform { mat4 transform; };
layout(location = 0) out vec2 texCoord;
void main() {
  gl_Position = transform * vec4(positions[gl_VertexID], 0.0, 1.0);
  texCoord = texCoords[gl_VertexID];
}
//= light_wrap_fragment_template
layout(std430, binding = 17) readonly buffer LightWrapFilterFSUniform {
  float opacity;
  float ambience;
};
layout(binding = 0) uniform sampler2D inputTexture;
layout(binding = 1) uniform sampler2D lighWrapTexture;
layout(binding = 2) uniform sampler2D ambienceTexture;
layout(binding = 3) uniform sampler2D selectionTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
// The layer takes on the hue and saturation of the blurred surroundings at
// `ambience`; the blurred band blends onto it towards the edge at `opacity`;
// an opaque selection keeps both away. The alpha stays.
void main() {
  vec4 P = texture(inputTexture, texCoord);
  vec4 L = texture(lighWrapTexture, texCoord);
  vec4 A = texture(ambienceTexture, texCoord);
  vec4 S = texture(selectionTexture, texCoord);
  float a = ambience * (1.0 - S.a);
  vec3 C = mix(P.rgb, blendPixelsColor(A.rgb, P.rgb), a);
  vec3 W = BLEND_FUNC(L.rgb, C);
  vec3 X = mix(W, C, L.a);
  float o = opacity * (1.0 - S.a);
  fragColor = vec4(mix(C, X, o), P.a);
}
//= end
#endif
