// Stylise effects: one fragment function per effect over the filter
// projector's vertex stages. Fragment buffer 0 (binding 16) holds the base
// uniforms, the layer image is texture 0, the effect's block is at binding
// 17; each effect binds the eraser selection at its own texture index. Every
// formula here has a C++ twin in tests/support/StyliseReference, which the
// tests hold it to; change both together.
//
// The gradient fills are compiled at run time from the templates at the end
// of the file (named texts, not library functions).

layout(std430, binding = 16) readonly buffer StyliseBaseUniforms {
  float layerAlpha;
  float reserved;
  vec2 imageSize;
  vec2 inverseImageSize;
};
layout(binding = 0) uniform sampler2D inputTexture;
// Fragment stages only; the camera pass's vertex stage has outputs of its own.
#ifdef VORANDEL_FRAGMENT
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;

const vec3 kLumaWeights = vec3(0.299, 0.587, 0.114);

// The layer's pixel under this fragment; false (the fragment cleared) outside
// the layer.
bool readLayerPixel(out vec4 pixel) {
  if (any(lessThan(texCoord, vec2(0.0))) || any(greaterThan(texCoord, vec2(1.0)))) {
    fragColor = vec4(0.0);
    return false;
  }
  pixel = texture(inputTexture, texCoord);
  return true;
}

// The effect where the eraser selection is clear and the layer where it is
// opaque; the layer's opacity on top.
void writeEffectPixel(vec4 inputPixel, vec4 effect, vec4 selection) {
  vec4 weighted = mix(vec4(clamp(effect.rgb, 0.0, 1.0), effect.a), inputPixel, selection.a);
  fragColor = vec4(weighted.rgb, weighted.a * layerAlpha);
}

// A texel of a layer-sized image at the pixel a layer coordinate falls in; 0
// outside the image (whole texels, so that C++ twins land on the same pixels).
vec4 fetchZero(sampler2D image, vec2 at) {
  ivec2 p = ivec2(floor(at * imageSize));
  if (any(lessThan(p, ivec2(0))) || any(greaterThanEqual(p, ivec2(imageSize)))) return vec4(0.0);
  return texelFetch(image, p, 0);
}

// The row of a 1 x 1024 shift texture that the height v falls in.
vec4 bandAt(sampler2D shift, float v) {
  return texelFetch(shift, ivec2(0, clamp(int(floor(v * 1024.0)), 0, 1023)), 0);
}

// The glitch presets' block and textures, declared alike by all three.
#define GLITCH_INTERFACE                                                \
  layout(std430, binding = 17) readonly buffer GlitchFSBuffer {         \
    vec2 shiftR;                                                        \
    vec2 shiftG;                                                        \
    vec2 shiftB;                                                        \
    vec2 shiftPad;                                                      \
    float amount;                                                       \
    float channelShake;                                                 \
    float colorShiftX;                                                  \
    float padding0;                                                     \
    float vShiftR;                                                      \
    float vShiftG;                                                      \
    float vShiftB;                                                      \
    float padding1;                                                     \
    float textureOpacity;                                               \
    int overlayBlend;                                                   \
    vec2 padding2;                                                      \
  };                                                                    \
  layout(binding = 1) uniform sampler2D blurredTexture;                 \
  layout(binding = 2) uniform sampler2D overlayTexture;                 \
  layout(binding = 3) uniform sampler2D shiftTexture;                   \
  layout(binding = 4) uniform sampler2D selectionTexture;
#endif

//! fragment grain_filter_fragment_shader
layout(std430, binding = 17) readonly buffer GrainFilterFSUniform {
  // Noise texels per layer pixel.
  float grainScale;
  float amplitude;
};
layout(binding = 1) uniform sampler2D randomTexture;
layout(binding = 2) uniform sampler2D selectionTexture;
// Each pixel reads its own noise texel (red and green averaged, centred on 0)
// and moves all three channels by it times twice the amplitude.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  ivec2 size = textureSize(randomTexture, 0);
  ivec2 at = clamp(ivec2(floor(texCoord * imageSize * grainScale)), ivec2(0), size - 1);
  vec4 noise = texelFetch(randomTexture, at, 0);
  float n = (noise.r + noise.g) * 0.5 - 0.5;
  writeEffectPixel(pixel, vec4(pixel.rgb + vec3(n * 2.0 * amplitude), pixel.a),
                   texture(selectionTexture, texCoord));
}

//! fragment threshold_filter_fragment_shader
layout(std430, binding = 17) readonly buffer ThresholdFilterFSUniform {
  float threshold;
};
layout(binding = 1) uniform sampler2D selectionTexture;
// White where the luma reaches the threshold, black below it.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  float tone = dot(pixel.rgb, kLumaWeights) >= threshold ? 1.0 : 0.0;
  writeEffectPixel(pixel, vec4(vec3(tone), pixel.a), texture(selectionTexture, texCoord));
}

//! fragment posterize_filter_fragment_shader
layout(std430, binding = 17) readonly buffer PosterizeFilterFSUniform {
  float levels;
};
layout(binding = 1) uniform sampler2D selectionTexture;
// 0..1 maps to 2..16 tone levels per channel; each channel is rounded to the
// nearest level.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  float steps = floor(clamp(levels, 0.0, 1.0) * 14.0) + 1.0;
  vec3 toned = floor(pixel.rgb * steps + 0.5) / steps;
  writeEffectPixel(pixel, vec4(toned, pixel.a), texture(selectionTexture, texCoord));
}

//! fragment frame_filter_fragment_shader
layout(std430, binding = 17) readonly buffer FrameFilterFSUniform {
  float totalWidth;
  float outerWidth;
  float unused0;
  float unused1;
  vec4 innerColor;
  vec4 outerColor;
};
layout(binding = 1) uniform sampler2D selectionTexture;
// The pixel's distance from the nearest image edge, in pixels, picks the
// outer band, the inner band or the layer; the bands are opaque.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  vec2 p = texCoord * imageSize;
  vec2 fromFar = imageSize - p;
  float edge = min(min(p.x, p.y), min(fromFar.x, fromFar.y));
  vec4 effect = pixel;
  if (edge < outerWidth) {
    effect = vec4(outerColor.rgb, 1.0);
  } else if (edge < totalWidth) {
    effect = vec4(innerColor.rgb, 1.0);
  }
  writeEffectPixel(pixel, effect, texture(selectionTexture, texCoord));
}

//! fragment color_fill_filter_fragment_shader
layout(std430, binding = 17) readonly buffer ColorFillFilterFSUniform {
  vec4 fillColor;
  float amount;
};
layout(binding = 1) uniform sampler2D selectionTexture;
// The fill colour over the layer's colour at the amount; the alpha stays.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  writeEffectPixel(pixel, vec4(mix(pixel.rgb, fillColor.rgb, amount), pixel.a),
                   texture(selectionTexture, texCoord));
}
//! fragment glitch_recolor_filter_fragment_shader
GLITCH_INTERFACE
// Red and blue slide apart by the colour value; each band mixes in its
// colour's difference from the blurred layer at amount × the band's alpha.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  vec4 band = bandAt(shiftTexture, texCoord.y);
  vec2 split = vec2((colorShiftX - 0.5) * 0.1, 0.0);
  vec3 slid = vec3(fetchZero(inputTexture, texCoord + split).r, pixel.g,
                   fetchZero(inputTexture, texCoord - split).b);
  vec3 recoloured = abs(fetchZero(blurredTexture, texCoord).rgb - band.rgb);
  writeEffectPixel(pixel, vec4(mix(slid, recoloured, amount * band.a), pixel.a),
                   texture(selectionTexture, texCoord));
}

//! fragment glitch_shake_filter_fragment_shader
GLITCH_INTERFACE
// Each channel is read from its own offset (a twentieth of the layer per
// unit), and every band of rows slides sideways by (red − ½) × amount / 5.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  vec2 jitter = vec2((bandAt(shiftTexture, texCoord.y).r - 0.5) * amount * 0.2, 0.0);
  vec4 r = fetchZero(inputTexture, texCoord + jitter + shiftR * 0.05);
  vec4 g = fetchZero(inputTexture, texCoord + jitter + shiftG * 0.05);
  vec4 b = fetchZero(inputTexture, texCoord + jitter + shiftB * 0.05);
  writeEffectPixel(pixel, vec4(r.r, g.g, b.b, max(max(r.a, g.a), b.a)), texture(selectionTexture, texCoord));
}

//! fragment glitch_vsh_filter_fragment_shader
GLITCH_INTERFACE
// Rows slide by the shift texture's alpha (128 none, ±127 a tenth of the
// layer at amount 1); red and blue shake by the band bytes and slide apart
// by the colour value, each channel moves down by its vertical shift; the
// overlay (nearest texel) is screened (overlayBlend 1) or laid on at its
// opacity.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  vec4 band = bandAt(shiftTexture, texCoord.y);
  float displacement = (floor(band.a * 255.0 + 0.5) - 128.0) / 127.0 * amount * 0.1;
  float split = (colorShiftX - 0.5) * 0.1;
  float shake = channelShake * 0.05;
  vec4 r = fetchZero(inputTexture, texCoord + vec2(displacement + split + shake * (band.r - 0.5), vShiftR * 0.05));
  vec4 g = fetchZero(inputTexture, texCoord + vec2(displacement, vShiftG * 0.05));
  vec4 b = fetchZero(inputTexture, texCoord + vec2(displacement - split - shake * (band.b - 0.5), vShiftB * 0.05));
  vec3 colour = vec3(r.r, g.g, b.b);
  ivec2 overlaySize = textureSize(overlayTexture, 0);
  ivec2 o = clamp(ivec2(floor(texCoord * vec2(overlaySize))), ivec2(0), overlaySize - 1);
  vec3 overlay = texelFetch(overlayTexture, o, 0).rgb;
  vec3 laid = overlayBlend == 1 ? vec3(1.0) - (vec3(1.0) - colour) * (vec3(1.0) - overlay) : overlay;
  writeEffectPixel(pixel, vec4(mix(colour, laid, textureOpacity), max(max(r.a, g.a), b.a)),
                   texture(selectionTexture, texCoord));
}
//! vertex camera_fill_vertex_shader
// The camera pass: a strip of four corners (buffer 0) with the drawn-on
// image's coordinates (buffer 1) and the fitted camera coordinates (buffer 2).
layout(std430, binding = 0) readonly buffer CameraPositions { vec2 cameraPositions[]; };
layout(std430, binding = 1) readonly buffer CameraBaseCoordinates { vec2 baseCoordinates[]; };
layout(std430, binding = 2) readonly buffer CameraCoordinates { vec2 cameraCoordinates[]; };
layout(location = 0) out vec2 baseCoordinate;
layout(location = 1) out vec2 cameraCoordinate;
void main() {
  gl_Position = vec4(cameraPositions[gl_VertexID], 0.0, 1.0);
  baseCoordinate = baseCoordinates[gl_VertexID];
  cameraCoordinate = cameraCoordinates[gl_VertexID];
}

//! fragment camera_fill_fragment_shader
layout(binding = 1) uniform sampler2D cameraTexture;
layout(location = 1) in vec2 cameraCoordinate;
// The camera's colour with the drawn-on image's alpha (texCoord is the
// drawn-on image's coordinate), so the picture keeps the layer's mask.
void main() {
  fragColor = vec4(texture(cameraTexture, cameraCoordinate).rgb, texture(inputTexture, texCoord).a);
}

//! fragment camera_fill_filter_fragment_shader
layout(std430, binding = 17) readonly buffer CameraFillFSUniform {
  float cameraAmount;
};
layout(binding = 1) uniform sampler2D cameraImage;
layout(binding = 2) uniform sampler2D selectionTexture;
// The camera image (already of the layer's size and alpha) at cameraAmount
// over the layer; where the selection brush has painted the layer stays.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  writeEffectPixel(pixel, mix(pixel, texture(cameraImage, texCoord), cameraAmount),
                   texture(selectionTexture, texCoord));
}

#if 0
//= gradient_vertex_template
// Both gradient fills: the unit quad placed by the transform.
layout(std430, binding = 0) readonly buffer GradientPositions { vec2 positions[]; };
layout(std430, binding = 1) readonly buffer GradientTexCoords { vec2 texCoords[]; };
layout(std430, binding = 3) readonly buffer GradientTransform { mat4 transform; };
layout(location = 0) out vec2 texCoord;
void main() {
  gl_Position = transform * vec4(positions[gl_VertexID], 0.0, 1.0);
  texCoord = texCoords[gl_VertexID];
}
//= gradient_fragment_head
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
  vec3 blended = BLEND_FUNC(gradientPixel, inputPixel.rgb);
  vec4 result = vec4(mix(inputPixel.rgb, blended, gradientAlpha), inputPixel.a);
  fragColor = mix(result, inputPixel, mask.a);
}
//= linear_gradient_template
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
//= radial_gradient_template
layout(std430, binding = 17) readonly buffer RadialGradientFilterFSUniform {
  vec2 ellipseOrigin;
  vec2 ellipseSize;
  float ellipseAngle;
  float aspect;
  float gradientAlpha;
};

// The squared radius in units of the ellipse: 0 at the centre, 1 on the
// ellipse and beyond.
float getEllipseRadialDistance(vec2 p, vec2 center, vec2 size, float a) {
  float e = size.y / size.x;
  float dx = (p.x - center.x) * e / a;
  float dy = p.y - center.y;
  float d = dx * dx + dy * dy;
  float outerRadius = size.x * size.y * 0.25 * e;
  return d >= outerRadius ? 1.0 : d / outerRadius;
}

void main() {
  vec4 inputPixel = texture(inputTexture, texCoord);
  vec4 mask = texture(maskTexture, texCoord);
  float tx = (texCoord.x - ellipseOrigin.x) * aspect;
  float ty = texCoord.y - ellipseOrigin.y;
  float c = cos(ellipseAngle);
  float s = sin(ellipseAngle);
  vec2 rotated = vec2(tx * c - ty * s, ty * c + tx * s) + ellipseOrigin;
  float colorX = getEllipseRadialDistance(rotated, ellipseOrigin, ellipseSize, aspect);
  writeGradientPixel(inputPixel, colorX, mask, gradientAlpha);
}
//= end
#endif
