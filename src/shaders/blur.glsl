// Blur effects: one fragment function per effect over the filter projector's
// vertex stages. Fragment buffer 0 (binding 16) holds the base uniforms, the
// layer image is texture 0, the effect's block is at binding 17. Every law
// here has a C++ twin in tests/support/BlurReference, which the tests hold it
// to; change both together.

#ifdef VORANDEL_FRAGMENT
layout(std430, binding = 16) readonly buffer BlurBaseUniforms {
  float layerAlpha;
  float reserved;
  vec2 imageSize;
  vec2 inverseImageSize;
};
layout(binding = 0) uniform sampler2D inputTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;

bool insideLayer() {
  return all(greaterThanEqual(texCoord, vec2(0.0))) && all(lessThanEqual(texCoord, vec2(1.0)));
}

// The sharp pixel and the four pyramid levels mixed by the weights of the
// blur map's pixel round(amount x 255).
vec4 pyramidMix(vec4 sharp, vec2 at, float amount, sampler2D level1, sampler2D level2, sampler2D level3,
                sampler2D level4, sampler2D blurMap) {
  int k = clamp(int(floor(clamp(amount, 0.0, 1.0) * 255.0 + 0.5)), 0, 255);
  vec4 w = texelFetch(blurMap, ivec2(k, 0), 0);
  float sharpWeight = max(0.0, 1.0 - (w.r + w.g + w.b + w.a));
  return sharp * sharpWeight + texture(level1, at) * w.r + texture(level2, at) * w.g +
         texture(level3, at) * w.b + texture(level4, at) * w.a;
}

// The image read at a position in pixels (texel centres at +0.5) with
// bilinear weights over texelFetch and clamped edges, so that the
// distortions' CPU twins sum exactly the same texels. `wrapX` repeats the
// image across its left and right edges instead.
vec4 bilinearAt(sampler2D image, vec2 at, bool wrapX) {
  ivec2 size = textureSize(image, 0);
  vec2 p = at - 0.5;
  vec2 f = floor(p);
  vec2 w = p - f;
  ivec2 i0 = ivec2(f);
  ivec2 i1 = i0 + 1;
  if (wrapX) {
    i0.x = ((i0.x % size.x) + size.x) % size.x;
    i1.x = ((i1.x % size.x) + size.x) % size.x;
  }
  i0 = clamp(i0, ivec2(0), size - 1);
  i1 = clamp(i1, ivec2(0), size - 1);
  vec4 a = texelFetch(image, ivec2(i0.x, i0.y), 0);
  vec4 b = texelFetch(image, ivec2(i1.x, i0.y), 0);
  vec4 c = texelFetch(image, ivec2(i0.x, i1.y), 0);
  vec4 d = texelFetch(image, ivec2(i1.x, i1.y), 0);
  return mix(mix(a, b, w.x), mix(c, d, w.x), w.y);
}

// A distortion's pixel: the input read at `from` (pixels), kept where the
// eraser selection is opaque, times the layer's opacity `alpha`. The kept
// pixel is the texel under texCoord.
void writeDisplaced(vec2 from, float keep, float alpha) {
  ivec2 size = textureSize(inputTexture, 0);
  vec4 moved = texture(inputTexture, from / vec2(size));
  vec4 sharp = texelFetch(inputTexture, clamp(ivec2(floor(texCoord * vec2(size))), ivec2(0), size - 1), 0);
  vec4 color = mix(moved, sharp, keep);
  fragColor = vec4(color.rgb, color.a * alpha);
}

// The same where no eraser selection was drawn (keep 0): the input read at
// `from`, times the layer's opacity `alpha`.
void writeMoved(vec2 from, float alpha) {
  vec4 moved = texture(inputTexture, from / vec2(textureSize(inputTexture, 0)));
  fragColor = vec4(moved.rgb, moved.a * alpha);
}

// The circle distortions (C++ twins in tests/support/DistortReference):
// inside `radius` pixels of `centre` the input is read at another point of
// the same ray (bump, pinch) or turned about the centre (swirl); t is the
// distance over the radius, outside the circle the pixel stays. Each law
// gives where the pixel d from the centre (pixels) reads, t < 1.

// The cosine and sine of `angle` from one reduction: the half angle brought
// into [-pi/2, pi/2], its sine and cosine by their series (within 1e-7
// there), then doubled. Cheaper than cos() and sin() apart, which each
// reduce the angle again.
vec2 cosSin(float angle) {
  float h = 0.5 * angle;
  h -= 3.14159265 * round(h * 0.318309886);
  float h2 = h * h;
  float s = h * (1.0 + h2 * (-1.6666667e-1 + h2 * (8.3333333e-3 + h2 * (-1.9841270e-4 +
                 h2 * (2.7557319e-6 - h2 * 2.5052108e-8)))));
  float c = 1.0 + h2 * (-0.5 + h2 * (4.1666667e-2 + h2 * (-1.3888889e-3 + h2 * (2.4801587e-5 -
                 h2 * 2.7557319e-7))));
  return vec2(c * c - s * s, 2.0 * s * c);
}

// Swirl: turned by amount x pi x (1 - t)^2: a full half turn at the centre
// for amount 1, nothing at the rim; the sign of amount gives the sense.
vec2 swirlSource(vec2 d, float t, float amount, vec2 centre) {
  vec2 turn = cosSin(amount * 3.14159265 * (1.0 - t) * (1.0 - t));
  return centre + vec2(turn.x * d.x - turn.y * d.y, turn.y * d.x + turn.x * d.y);
}

// Bump: read nearer the centre by 1 - amount x (1 - t)^2: the middle
// magnified most, the rim joined to the outside.
vec2 bumpSource(vec2 d, float t, float amount, vec2 centre) {
  return centre + d * (1.0 - amount * (1.0 - t) * (1.0 - t));
}

// Pinch: read farther out by 1 + amount / 2 x (1 - t)^2: the circle's
// content drawn in towards the centre, the rim joined to the outside.
vec2 pinchSource(vec2 d, float t, float amount, vec2 centre) {
  return centre + d * (1.0 + 0.5 * amount * (1.0 - t) * (1.0 - t));
}

// A circle distortion's main over one of the laws above; with `erasable`
// false the program reads no selection and no kept pixel. The block
// (CircleDistortFSBuffer: amount, padding, centre; radius, invRadius) and the
// layer's opacity arrive as flat values from
// filter_projector_vertex_shader_type1_flat, not read per pixel.
#define CIRCLE_DISTORTION(source, erasable)                                        \
  layout(location = 1) flat in vec4 passBase;                                      \
  layout(location = 2) flat in vec4 passBlock[2];                                  \
  layout(binding = 2) uniform sampler2D selectionTexture;                          \
  void main() {                                                                    \
    if (!insideLayer()) {                                                          \
      fragColor = vec4(0.0);                                                       \
      return;                                                                      \
    }                                                                              \
    float amount = passBlock[0].x;                                                 \
    vec2 centre = passBlock[0].zw;                                                 \
    float invRadius = passBlock[1].y;                                              \
    float alpha = passBase.x;                                                      \
    vec2 p = texCoord * vec2(textureSize(inputTexture, 0));                        \
    vec2 d = p - centre;                                                           \
    float t = length(d) * invRadius;                                               \
    vec2 from = t < 1.0 ? source(d, t, amount, centre) : p;                        \
    if (erasable)                                                                  \
      writeDisplaced(from, texture(selectionTexture, texCoord).a, alpha);          \
    else                                                                           \
      writeMoved(from, alpha);                                                     \
  }

// Focus: the pixel's offset from the shape's centre, turned into the
// shape's frame, in layer heights.
vec2 focusOffset(vec2 centre, float aspect, float angle) {
  vec2 d = vec2((texCoord.x - 0.5) * aspect + 0.5, texCoord.y) - centre;
  float c = cos(angle);
  float s = sin(angle);
  return vec2(c * d.x - s * d.y, s * d.x + c * d.y);
}

// 0 up to `inner`, 1 from `outer` on, linear between; never NaN, even when
// the two meet.
float focusRamp(float d, float inner, float outer) {
  if (d <= inner) return 0.0;
  if (d >= outer) return 1.0;
  return (d - inner) / (outer - inner);
}

// The blur amount of each shape at offset q. Linear: 0 on and below the
// centre line, 1 from the inner line above it on (an inner distance of 0,
// whose reciprocal is infinite, blurs everything above the line).
// Bilinear: both sides, from inner to outer. Radial: outside the inner
// circle to the outer one. Inverse radial: the radial amount turned over.
float focusAmount(int shape, vec2 q, float inner, float outer, float invInner) {
  if (shape == 0) return -q.y <= 0.0 ? 0.0 : min(-q.y * invInner, 1.0);
  if (shape == 1) return focusRamp(abs(q.y), inner, outer);
  float radial = focusRamp(length(q), inner, outer);
  return shape == 2 ? radial : 1.0 - radial;
}

// Focus blur's composition of the mixed pyramid: foreground blur keeps the
// layer's mask; background blur shows the blurred surroundings whole under
// the sharp subject. The eraser selection keeps the layer.
vec4 focusCompose(vec4 sharp, vec4 mixed, float isForeground, float keep) {
  vec4 effect = isForeground > 0.5 ? vec4(mixed.rgb, sharp.a) : vec4(mix(mixed.rgb, sharp.rgb, sharp.a), 1.0);
  vec4 kept = mix(effect, sharp, keep);
  return vec4(kept.rgb, kept.a * layerAlpha);
}

// The focus and lens passes' inputs and body, one function per shape.
#define FOCUS_SHAPE_PASS(SHAPE)                                                                   \
  layout(std430, binding = 17) readonly buffer FocusShapeFSBuffer {                               \
    float centreX;                                                                                \
    float centreY;                                                                                \
    float outerRadius;                                                                            \
    float innerRadius;                                                                            \
    float invInnerRadius;                                                                         \
    float aspect;                                                                                 \
    float angle;                                                                                  \
    float isForeground;                                                                           \
  };                                                                                              \
  layout(binding = 1) uniform sampler2D blurLevel1;                                               \
  layout(binding = 2) uniform sampler2D blurLevel2;                                               \
  layout(binding = 3) uniform sampler2D blurLevel3;                                               \
  layout(binding = 4) uniform sampler2D blurLevel4;                                               \
  layout(binding = 5) uniform sampler2D blurMap;                                                  \
  layout(binding = 6) uniform sampler2D selectionTexture;                                         \
  void main() {                                                                                   \
    if (!insideLayer()) {                                                                         \
      fragColor = vec4(0.0);                                                                      \
      return;                                                                                     \
    }                                                                                             \
    vec2 q = focusOffset(vec2(centreX, centreY), aspect, angle);                                  \
    float amount = focusAmount(SHAPE, q, innerRadius, outerRadius, invInnerRadius);               \
    vec4 sharp = texture(inputTexture, texCoord);                                                 \
    vec4 mixed = pyramidMix(sharp, texCoord, amount, blurLevel1, blurLevel2, blurLevel3, blurLevel4, blurMap); \
    fragColor = focusCompose(sharp, mixed, isForeground, texture(selectionTexture, texCoord).a);  \
  }

// Motion and zoom blur: `blurred` averages the prepared copy, whose hidden
// part continues the blurred part's colours. The foreground is the subject
// smeared with its mask (colour and alpha blurred); the background is the surroundings
// blurred and shown whole under the sharp subject. Where the eraser
// selection is opaque the layer stays as it was.
vec4 subjectBlurCompose(vec4 sharp, vec4 blurred, float isForeground, float keep) {
  vec4 effect = isForeground > 0.5 ? blurred : vec4(mix(blurred.rgb, sharp.rgb, sharp.a), 1.0);
  vec4 kept = mix(effect, sharp, keep);
  return vec4(kept.rgb, kept.a * layerAlpha);
}

#endif

//! fragment vignette_filter_fragment_shader
layout(std430, binding = 17) readonly buffer VignetteFSBuffer {
  float brightness;
  float ellipseScale;
};
layout(binding = 1) uniform sampler2D blurLevel1;
layout(binding = 2) uniform sampler2D blurLevel2;
layout(binding = 3) uniform sampler2D blurLevel3;
layout(binding = 4) uniform sampler2D blurLevel4;
layout(binding = 5) uniform sampler2D blurMap;
layout(binding = 6) uniform sampler2D vignetteMask;
layout(binding = 7) uniform sampler2D selectionTexture;
// m, the blurred mask (0 inside the ellipse, 1 outside), weighs both the
// blur and the move towards black (brightness < 0) or white (> 0) by
// |brightness| x m. The layer's alpha is kept; the eraser selection keeps
// the layer.
void main() {
  if (!insideLayer()) {
    fragColor = vec4(0.0);
    return;
  }
  vec4 sharp = texture(inputTexture, texCoord);
  float m = texture(vignetteMask, (texCoord - 0.5) * ellipseScale + 0.5).r;
  vec4 blurred = pyramidMix(sharp, texCoord, m, blurLevel1, blurLevel2, blurLevel3, blurLevel4, blurMap);
  vec3 towards = vec3(brightness < 0.0 ? 0.0 : 1.0);
  vec3 effect = clamp(mix(blurred.rgb, towards, abs(brightness) * m), 0.0, 1.0);
  float keep = texture(selectionTexture, texCoord).a;
  fragColor = vec4(mix(effect, sharp.rgb, keep), sharp.a * layerAlpha);
}

// Distortions (C++ twins in tests/support/DistortReference). The circle
// distortions, each also without the eraser's reads for runs where none
// was drawn.

//! fragment swirl_filter_fragment_shader
CIRCLE_DISTORTION(swirlSource, true)

//! fragment swirl_filter_fragment_shader_without_eraser
CIRCLE_DISTORTION(swirlSource, false)

//! fragment bump_filter_fragment_shader
CIRCLE_DISTORTION(bumpSource, true)

//! fragment bump_filter_fragment_shader_without_eraser
CIRCLE_DISTORTION(bumpSource, false)

//! fragment pinch_filter_fragment_shader
CIRCLE_DISTORTION(pinchSource, true)

//! fragment pinch_filter_fragment_shader_without_eraser
CIRCLE_DISTORTION(pinchSource, false)

//! fragment circle_unmoved_filter_fragment_shader
// What every circle distortion without an eraser selection writes outside its
// circle (the input at the pixel's own point, times the layer's opacity), for
// the parts of a run the circle cannot reach. Drawn only where the layer is
// placed texel for texel, so the pixel's own texel is the one under it: the
// filtered read there lands on that texel's centre. Read through an
// unfiltered sampler at the interpolated coordinate, which llvmpipe draws
// faster than a fetch at the fragment's own position, to the same texel.
layout(location = 1) flat in vec4 passBase;
void main() {
  vec4 own = texture(inputTexture, texCoord);
  fragColor = vec4(own.rgb, own.a * passBase.x);
}

//! fragment ripple_filter_fragment_shader
layout(std430, binding = 17) readonly buffer RippleFSBuffer {
  float period;
  float amplitude;
  vec2 aspectScale;
  vec2 centre;
};
layout(binding = 1) uniform sampler2D selectionTexture;
// Read along the ray from the centre, moved by amplitude x sin(period x r)
// pixels, r the distance after scaling the offset by aspectScale. Period 0
// (or the centre itself) moves nothing.
void main() {
  if (!insideLayer()) {
    fragColor = vec4(0.0);
    return;
  }
  vec2 p = texCoord * vec2(textureSize(inputTexture, 0));
  vec2 d = (p - centre) * aspectScale;
  float r = length(d);
  vec2 from = p;
  if (r > 1e-4) from = p + (d / r) * (amplitude * sin(period * r));
  writeDisplaced(from, texture(selectionTexture, texCoord).a, layerAlpha);
}

//! fragment glass_filter_fragment_shader
layout(std430, binding = 17) readonly buffer GlassFSBuffer {
  float frequency;
  float amplitude;
  int glassType;
};
layout(binding = 1) uniform sampler2D noiseTexture;
layout(binding = 2) uniform sampler2D selectionTexture;
// The layer cut into cells of (1.05 - frequency) x 20 pixels (four times
// that for type 2); each cell reads the input moved by its noise texel's red
// and green (0.5 is no move) times amplitude x cell pixels. Type 1 keys the
// noise by row only and moves across, as ribbed glass does.
void main() {
  if (!insideLayer()) {
    fragColor = vec4(0.0);
    return;
  }
  vec2 p = texCoord * vec2(textureSize(inputTexture, 0));
  float cell = max(1.0, (1.05 - frequency) * 20.0) * (glassType == 2 ? 4.0 : 1.0);
  ivec2 noiseSize = textureSize(noiseTexture, 0);
  ivec2 k = ivec2(floor(p / cell));
  if (glassType == 1) k.x = 0;
  k = ((k % noiseSize) + noiseSize) % noiseSize;
  vec4 n = texelFetch(noiseTexture, k, 0);
  vec2 offset = (n.rg - 0.5) * 2.0 * amplitude * cell;
  if (glassType == 1) offset.y = 0.0;
  writeDisplaced(p + offset, texture(selectionTexture, texCoord).a, layerAlpha);
}

//! fragment polar_filter_fragment_shader
layout(std430, binding = 17) readonly buffer PolarFSBuffer {
  float zoom;
  float gravity;
  float rotation;
  float fadeFactor;
  float sizeFactor;
  float twist;
};
// The layer's bottom row at the centre and its top towards the rim: r, the
// distance from the middle over half the shorter side, times 1 - 0.9 zoom,
// raised to 2^(2 gravity - 1) and times sizeFactor, is the height read from
// the bottom; the angle from straight down (a turn over the width, plus
// rotation and (twist - 0.5) x r turns) is the column, wrapped. Beyond the
// top the world fades out over fadeFactor - 1.
void main() {
  vec2 size = vec2(textureSize(inputTexture, 0));
  vec2 d = (texCoord - 0.5) * size / min(size.x, size.y);
  float r = 2.0 * length(d);
  float height = pow(r * (1.0 - 0.9 * zoom), exp2(2.0 * gravity - 1.0)) * sizeFactor;
  float angle = r > 1e-6 ? atan(d.x, d.y) : 0.0;
  float u = fract(angle / 6.28318531 + 0.5 + rotation + (twist - 0.5) * r);
  float v = 1.0 - min(height, 1.0);
  vec4 color = bilinearAt(inputTexture, vec2(u, v) * size, true);
  float fade = clamp(1.0 - (height - 1.0) / max(fadeFactor - 1.0, 1e-4), 0.0, 1.0);
  fragColor = vec4(color.rgb, color.a * fade * layerAlpha);
}

// Free transform: the layer's quad (positions at binding 0, texture
// coordinates at 1) sent through the rectangle-to-quadrilateral matrix
// (binding 4), then placed on the target (binding 3). The matrix's fourth
// column makes w, so the texture coordinates are interpolated with
// perspective.

//! vertex transform_3d_filter_vertex_shader
layout(std430, binding = 0) readonly buffer TransformPositions { vec2 positions[]; };
layout(std430, binding = 1) readonly buffer TransformTexCoords { vec2 texCoords[]; };
layout(std430, binding = 3) readonly buffer TransformPlacement { mat4 placement; };
layout(std430, binding = 4) readonly buffer TransformPerspective { mat4 perspective; };
layout(location = 0) out vec2 texCoord;
void main() {
  gl_Position = placement * (perspective * vec4(positions[gl_VertexID], 0.0, 1.0));
  texCoord = texCoords[gl_VertexID];
}

//! fragment transform_3d_filter_fragment_shader
void main() {
  vec4 color = bilinearAt(inputTexture, texCoord * vec2(textureSize(inputTexture, 0)), false);
  fragColor = vec4(color.rgb, color.a * layerAlpha);
}


//! fragment motion_linear_filter_fragment_shader
layout(std430, binding = 17) readonly buffer MotionLinearFSBuffer {
  vec2 stepUV;
  float isForeground;
};
layout(binding = 1) uniform sampler2D preparedTexture;
layout(binding = 2) uniform sampler2D selectionTexture;
const int kMotionHalfTaps = 12;
// 2 x 12 + 1 equal taps at whole multiples of `stepUV` about the pixel.
void main() {
  if (!insideLayer()) {
    fragColor = vec4(0.0);
    return;
  }
  vec4 sum = vec4(0.0);
  for (int k = -kMotionHalfTaps; k <= kMotionHalfTaps; ++k) sum += texture(preparedTexture, texCoord + stepUV * float(k));
  vec4 blurred = sum / float(2 * kMotionHalfTaps + 1);
  fragColor = subjectBlurCompose(texture(inputTexture, texCoord), blurred, isForeground,
                                 texture(selectionTexture, texCoord).a);
}

//! fragment motion_radial_filter_fragment_shader
layout(std430, binding = 17) readonly buffer MotionRadialFSBuffer {
  vec2 centre;
  float sampleDist;
  float zoomScale;
  float spinCos[40];
  float spinSin[40];
  float aspect;
  float invAspect;
  float sampleStep;
  float sampleWeight;
  int isSpin;
  float isForeground;
};
layout(binding = 1) uniform sampler2D preparedTexture;
layout(binding = 2) uniform sampler2D selectionTexture;
// Distances are in layer widths. Inside the ring (radius sampleDist) nothing
// moves; beyond it the part of the offset outside the ring, `reach`, scales
// the streak. Zoom: 81 taps from the pixel towards the centre over
// zoomScale x reach of its offset. Spin: the offset turned by each of the
// 40 angles times reach, and the pixel itself.
void main() {
  if (!insideLayer()) {
    fragColor = vec4(0.0);
    return;
  }
  vec2 toWidths = vec2(1.0, invAspect);
  vec2 fromWidths = vec2(1.0, aspect);
  vec2 d = (texCoord - centre) * toWidths;
  float r = length(d);
  float reach = r > sampleDist ? (r - sampleDist) / r : 0.0;
  vec4 sum = vec4(0.0);
  if (isSpin != 0) {
    for (int i = 0; i < 40; ++i) {
      float a = atan(spinSin[i], spinCos[i]) * reach;
      vec2 turned = vec2(d.x * cos(a) - d.y * sin(a), d.x * sin(a) + d.y * cos(a));
      sum += texture(preparedTexture, centre + turned * fromWidths);
    }
    sum += texture(preparedTexture, texCoord);
  } else {
    for (int i = 0; i <= 80; ++i)
      sum += texture(preparedTexture, texCoord - d * fromWidths * (zoomScale * reach * float(i) * sampleStep));
  }
  fragColor = subjectBlurCompose(texture(inputTexture, texCoord), sum * sampleWeight, isForeground,
                                 texture(selectionTexture, texCoord).a);
}

//! fragment focus_linear_filter_fragment_shader
FOCUS_SHAPE_PASS(0)

//! fragment focus_bilinear_filter_fragment_shader
FOCUS_SHAPE_PASS(1)

//! fragment focus_radial_filter_fragment_shader
FOCUS_SHAPE_PASS(2)

//! fragment focus_inverse_radial_filter_fragment_shader
FOCUS_SHAPE_PASS(3)

// Lens blur mixes its four dilation levels (the least dilated at texture 1)
// as focus mixes its blur levels.

//! fragment lens_linear_blur_filter_fragment_shader
FOCUS_SHAPE_PASS(0)

//! fragment lens_bilinear_blur_filter_fragment_shader
FOCUS_SHAPE_PASS(1)

//! fragment lens_radial_blur_filter_fragment_shader
FOCUS_SHAPE_PASS(2)

//! fragment lens_inverse_blur_radial_filter_fragment_shader
FOCUS_SHAPE_PASS(3)
