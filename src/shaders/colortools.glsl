// Colour tools: one fragment function per tool over the filter projector's
// flat-word vertex stages (filter_projector_vertex_shader_type1_flat and
// _type2_flat). The base uniforms' first words (the layer's opacity first)
// arrive as passBase and the first eight words of the tool's block (binding
// 17) as passBlock, flat, so no pixel reads them from a buffer; a block
// longer than that is read from its buffer. The layer image is texture 0;
// each tool binds the eraser selection at its own texture index. Every
// formula here has a C++ twin in src/colortools/KPColorToolMath, which the
// tests hold it to; change both together.

layout(location = 1) flat in vec4 passBase;
layout(location = 2) flat in vec4 passBlock[2];
#define layerAlpha passBase.x
layout(binding = 0) uniform sampler2D inputTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;

const vec3 kLumaWeights = vec3(0.299, 0.587, 0.114);

// The eraser selection under this fragment. Each tool is also built with
// WITHOUT_ERASER defined, as "<name>_without_eraser", for runs where no
// selection was drawn: that program reads none and is given none, and draws
// what a clear selection gives, the effect everywhere.
#ifdef WITHOUT_ERASER
#define eraserSelection(selection) vec4(0.0)
#else
#define eraserSelection(selection) texture(selection, texCoord)
#endif

//= eraserWeighted
// The effect where the eraser selection is clear and the input where it is
// opaque; a cleared dummy selection means the effect everywhere.
vec4 eraserWeighted(vec4 inputPixel, vec4 effect, vec4 selection) {
  return mix(effect, inputPixel, selection.a);
}
//= end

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

// The tool's colour within the eraser rule; the input's alpha times the
// layer's opacity.
void writeToolPixel(vec4 inputPixel, vec3 effect, vec4 selection) {
  vec4 weighted = eraserWeighted(inputPixel, vec4(clamp(effect, 0.0, 1.0), inputPixel.a), selection);
  fragColor = vec4(weighted.rgb, inputPixel.a * layerAlpha);
}

float hueToChannel(float p, float q, float t) {
  t = fract(t);
  if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
  return p;
}

// Hue (fraction of a turn), saturation and lightness, 0..1 each.
vec3 hslToRgb(vec3 hsl) {
  float q = hsl.z < 0.5 ? hsl.z * (1.0 + hsl.y) : hsl.z + hsl.y - hsl.z * hsl.y;
  float p = 2.0 * hsl.z - q;
  return vec3(hueToChannel(p, q, hsl.x + 1.0 / 3.0), hueToChannel(p, q, hsl.x),
              hueToChannel(p, q, hsl.x - 1.0 / 3.0));
}

// A channel 0..1 as the level 0..255 a lookup is read at.
int levelOf(float x) {
  return int(clamp(x, 0.0, 1.0) * 255.0 + 0.5);
}

//= lookUpEachChannel
// Each channel's level through its own channel (R, G, B) of a 256-entry
// table.
vec3 lookUpEachChannel(sampler2D table, vec3 c) {
  ivec3 level = ivec3(clamp(c, 0.0, 1.0) * 255.0 + 0.5);
  return vec3(texelFetch(table, ivec2(level.r, 0), 0).r, texelFetch(table, ivec2(level.g, 0), 0).g,
              texelFetch(table, ivec2(level.b, 0), 0).b);
}
//= end

// Hue (fraction of a turn: red 0, green 1/3, blue 2/3; greys 0),
// saturation and value.
vec3 rgbToHsv(vec3 c) {
  float high = max(c.r, max(c.g, c.b));
  float range = high - min(c.r, min(c.g, c.b));
  float h = 0.0;
  if (range > 0.0) {
    if (high == c.r) {
      float x = (c.g - c.b) / range;
      h = x - 6.0 * floor(x / 6.0);
    } else if (high == c.g) {
      h = (c.b - c.r) / range + 2.0;
    } else {
      h = (c.r - c.g) / range + 4.0;
    }
  }
  return vec3(h / 6.0, high > 0.0 ? range / high : 0.0, high);
}

// Each channel's share of the value along the hue circle, without branches:
// 1 within a third of a turn of the channel's hue, falling linearly to 0 at
// half a turn.
vec3 hsvToRgb(vec3 hsv) {
  vec3 h6 = fract(hsv.x + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0;
  vec3 share = clamp(abs(h6 - 3.0) - 1.0, 0.0, 1.0);
  return hsv.z * (1.0 - hsv.y * (1.0 - share));
}

// The hue of a colour's levels as a level of the 255-step hue circle
// (rounded; greys 0), in integer arithmetic.
int hueLevelOf(vec3 c) {
  ivec3 l = ivec3(levelOf(c.r), levelOf(c.g), levelOf(c.b));
  int high = max(l.r, max(l.g, l.b));
  int range = high - min(l.r, min(l.g, l.b));
  if (range == 0) return 0;
  int sixths;
  if (high == l.r) {
    sixths = l.g - l.b < 0 ? l.g - l.b + 6 * range : l.g - l.b;
  } else if (high == l.g) {
    sixths = l.b - l.r + 2 * range;
  } else {
    sixths = l.r - l.g + 4 * range;
  }
  // The integer quotient through a float division (vector integer division
  // is slow), stepped onto the exact one should rounding land beside it.
  int dividend = 510 * sixths + 6 * range;
  int divisor = 12 * range;
  int quotient = int(float(dividend) / float(divisor));
  quotient -= quotient * divisor > dividend ? 1 : 0;
  quotient += (quotient + 1) * divisor <= dividend ? 1 : 0;
  return quotient;
}

// A lookup texel's byte.
float byteOf(float stored) {
  return floor(stored * 255.0 + 0.5);
}

// A lookup byte as a signed change, 0 at 127, 1 at 255.
float changeOf(float stored) {
  return (byteOf(stored) - 127.0) / 128.0;
}

//! fragment colorize_filter_fragment_shader colorize_filter_fragment_shader_without_eraser:WITHOUT_ERASER
// Block: colour red, green, blue, a spare word; the amount.
layout(binding = 1) uniform sampler2D selectionTexture;
// Dark pixels take the colour darkened, light ones the colour lightened
// towards white, by the pixel's luma.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  vec3 color = passBlock[0].rgb;
  float amount = passBlock[1].x;
  float luma = dot(pixel.rgb, kLumaWeights);
  vec3 tinted = luma < 0.5 ? color * (2.0 * luma) : mix(color, vec3(1.0), 2.0 * luma - 1.0);
  writeToolPixel(pixel, mix(pixel.rgb, tinted, amount), eraserSelection(selectionTexture));
}

//! fragment temperature_filter_fragment_shader temperature_filter_fragment_shader_without_eraser:WITHOUT_ERASER
// Block: the strength, three spare words; the target's hue, saturation and
// lightness.
layout(binding = 2) uniform sampler2D selectionTexture;
// Each channel scaled by the target colour over its luma, by the strength.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  float strength = passBlock[0].x;
  vec3 target = hslToRgb(passBlock[1].xyz);
  float targetLuma = max(dot(target, kLumaWeights), 1.0 / 255.0);
  vec3 effect = mix(pixel.rgb, pixel.rgb * target / targetLuma, strength);
  writeToolPixel(pixel, effect, eraserSelection(selectionTexture));
}

//! fragment balance_filter_fragment_shader balance_filter_fragment_shader_without_eraser:WITHOUT_ERASER
layout(binding = 1) uniform sampler2D lookupTexture;
layout(binding = 2) uniform sampler2D selectionTexture;
// Each channel through its own byte of the lookup entry of its level.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  writeToolPixel(pixel, lookUpEachChannel(lookupTexture, pixel.rgb), eraserSelection(selectionTexture));
}

//! fragment channel_mixer_filter_fragment_shader channel_mixer_filter_fragment_shader_without_eraser:WITHOUT_ERASER
layout(std430, binding = 17) readonly buffer ChannelMixerFilterFSUniform {
  float weights[9];
  // Byte 0 is the grey flag; the other three bytes carry nothing.
  uint flags;
};
layout(binding = 1) uniform sampler2D selectionTexture;
// Each output the weighted sum of the inputs; grey takes their mean.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  vec3 mixed = vec3(dot(vec3(weights[0], weights[1], weights[2]), pixel.rgb),
                    dot(vec3(weights[3], weights[4], weights[5]), pixel.rgb),
                    dot(vec3(weights[6], weights[7], weights[8]), pixel.rgb));
  if ((flags & 0xFFu) != 0u) mixed = vec3((mixed.r + mixed.g + mixed.b) / 3.0);
  writeToolPixel(pixel, mixed, eraserSelection(selectionTexture));
}

//! fragment targeted_adjust_filter_fragment_shader targeted_adjust_filter_fragment_shader_without_eraser:WITHOUT_ERASER
layout(std430, binding = 17) readonly buffer TargetedAdjustFilterFSUniform {
  float centerX;
  float centerY;
  float innerFraction;
  float radius;
  float aspect;
  float inverseAspect;
  float brightness;
  float contrast;
  float exposure;
  float hueAngle;
  float saturation;
  float updatingTarget;
};
layout(binding = 1) uniform sampler2D reducedTexture;
layout(binding = 2) uniform sampler2D selectionTexture;
// Full effect within innerFraction of the radius, none beyond the radius
// (distances in widths of the layer); brightness, contrast, exposure,
// saturation, then a turn about the grey axis.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  // While the circle is being moved the reduced copy stands in: cheaper, and
  // softer, so the circle's place reads before its detail does.
  if (updatingTarget > 0.5) pixel = texture(reducedTexture, texCoord);
  vec2 d = vec2(texCoord.x - centerX, (texCoord.y - centerY) * inverseAspect);
  float weight = radius > 0.0 ? 1.0 - smoothstep(radius * innerFraction, radius, length(d)) : 0.0;
  vec3 c = pixel.rgb + brightness * 0.5;
  c = (c - 0.5) * (1.0 + contrast) + 0.5;
  c = c * exp2((exposure - 1.0) * 2.0);
  c = mix(vec3(dot(c, kLumaWeights)), c, saturation);
  vec3 axis = vec3(0.57735026919);
  c = c * cos(hueAngle) + cross(axis, c) * sin(hueAngle) + axis * dot(axis, c) * (1.0 - cos(hueAngle));
  writeToolPixel(pixel, mix(pixel.rgb, clamp(c, 0.0, 1.0), weight), eraserSelection(selectionTexture));
}

//! fragment selective_color_filter_fragment_shader selective_color_filter_fragment_shader_without_eraser:WITHOUT_ERASER
// Block: the lookup's changes, the same in every entry: half the hue's, the
// saturation's and the intensity's.
layout(binding = 1) uniform sampler2D selectionTexture;
layout(binding = 2) uniform sampler2D lookupTexture;
layout(binding = 3) uniform sampler2D blurredTexture;
// The changes by the membership of the pixel's hue (the lookup's byte A),
// halved where the blurred neighbourhood's hue lies outside the range.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  float halfHueChange = passBlock[0].x;
  float saturationChange = passBlock[0].y;
  float intensityChange = passBlock[0].z;
  vec3 hsv = rgbToHsv(pixel.rgb);
  float member = texelFetch(lookupTexture, ivec2(hueLevelOf(pixel.rgb), 0), 0).a;
  float aroundMember =
      texelFetch(lookupTexture, ivec2(hueLevelOf(texture(blurredTexture, texCoord).rgb), 0), 0).a;
  float weight = member * (0.5 + 0.5 * aroundMember);
  float h = hsv.x + halfHueChange * weight;
  float s = clamp(hsv.y * (1.0 + saturationChange * weight), 0.0, 1.0);
  float v = clamp(hsv.z * (1.0 + intensityChange * weight), 0.0, 1.0);
  writeToolPixel(pixel, hsvToRgb(vec3(h - floor(h), s, v)), eraserSelection(selectionTexture));
}

//! fragment histogram_filter_fragment_shader histogram_filter_fragment_shader_without_eraser:WITHOUT_ERASER
layout(binding = 1) uniform sampler2D mapTexture;
layout(binding = 2) uniform sampler2D selectionTexture;
// Each channel through its own map followed by the master map, composed
// into one table (R, G, B) before the pass.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  writeToolPixel(pixel, lookUpEachChannel(mapTexture, pixel.rgb), eraserSelection(selectionTexture));
}

//! fragment clarity_filter_fragment_shader clarity_filter_fragment_shader_without_eraser:WITHOUT_ERASER
// Block: the vibrance, the amount.
layout(binding = 1) uniform sampler2D bandTexture;
layout(binding = 2) uniform sampler2D curveTexture;
layout(binding = 3) uniform sampler2D selectionTexture;
// The luminance moved towards its band curves (weighted by the local shares
// of the bands), by the amount and the centre weight; then vibrance, which
// moves dull colours more than vivid ones.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  float vibrance = passBlock[0].x;
  float amount = passBlock[0].y;
  ivec3 levels = ivec3(levelOf(pixel.r), levelOf(pixel.g), levelOf(pixel.b));
  int l = (2125 * levels.r + 7154 * levels.g + 465 * levels.b) / 10000;
  vec4 shares = texture(bandTexture, texCoord);
  float total = shares.r + shares.g + shares.b + shares.a;
  float lf = float(l) / 255.0;
  float stretched = lf;
  if (total > 0.001) {
    vec4 curves = texelFetch(curveTexture, ivec2(l, 0), 0);
    vec4 curveBytes = vec4(byteOf(curves.r), byteOf(curves.g), byteOf(curves.b), byteOf(curves.a)) / 255.0;
    stretched = dot(shares, curveBytes) / total;
  }
  float centre = byteOf(texelFetch(curveTexture, ivec2(l, 1), 0).r) / 255.0;
  float delta = (stretched - lf) * amount * centre;
  vec3 c = pixel.rgb + vec3(delta);
  float grey = dot(c, kLumaWeights);
  float saturation = max(c.r, max(c.g, c.b)) - min(c.r, min(c.g, c.b));
  float vibranceChange = (vibrance - 0.5) * 2.0;
  vec3 effect = mix(vec3(grey), c, 1.0 + vibranceChange * (1.0 - clamp(saturation, 0.0, 1.0)));
  writeToolPixel(pixel, effect, eraserSelection(selectionTexture));
}

//! fragment recover_filter_fragment_shader recover_filter_fragment_shader_without_eraser:WITHOUT_ERASER
// Block: the shadows' and highlights' weights (each tripled), the details.
layout(binding = 1) uniform sampler2D blurredTexture;
layout(binding = 2) uniform sampler2D lookupTexture;
layout(binding = 3) uniform sampler2D selectionTexture;
// Dark surroundings (the wide blur) lift the luminance along the exposure
// curve, bright ones lower it along the darkening curve; details add the
// difference from the narrow blur. The change is added to every channel.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  float shadow3 = passBlock[0].x;
  float highlight3 = passBlock[0].y;
  float details = passBlock[0].z;
  ivec3 levels = ivec3(levelOf(pixel.r), levelOf(pixel.g), levelOf(pixel.b));
  int level = (299 * levels.r + 587 * levels.g + 114 * levels.b) / 1000;
  float l = float(level) / 255.0;
  vec4 blurred = texture(blurredTexture, texCoord);
  float wide = byteOf(blurred.a) / 255.0;
  float narrow = byteOf(blurred.b) / 255.0;
  vec4 entry = texelFetch(lookupTexture, ivec2(level, 0), 0);
  float shadowWeight = clamp(shadow3 * (1.0 - wide) * (1.0 - wide), 0.0, 1.0);
  float highlightWeight = clamp(highlight3 * wide * wide, 0.0, 1.0);
  float target = l + (byteOf(entry.r) / 255.0 - l) * shadowWeight;
  target += (byteOf(entry.g) / 255.0 - l) * highlightWeight;
  target += details * 2.0 * (l - narrow);
  writeToolPixel(pixel, pixel.rgb + vec3(target - l), eraserSelection(selectionTexture));
}

//! fragment histo_spec_fragment_shader
layout(binding = 1) uniform sampler2D histoSpecMap;
// Each channel's level looked up in its channel of the 256-entry map; alpha
// passes through.
void main() {
  vec4 pixel = texture(inputTexture, texCoord);
  fragColor = vec4(lookUpEachChannel(histoSpecMap, pixel.rgb), pixel.a);
}

//! fragment color_map_filter_fragment_shader color_map_filter_fragment_shader_without_eraser:WITHOUT_ERASER
// Block: the amount, the level's offset, the ramp column's scale, bias and
// limit.
layout(binding = 1) uniform sampler2D rampTexture;
layout(binding = 2) uniform sampler2D selectionTexture;
// The ramp's column at the mean of the channels plus the offset, mixed in by
// the amount; the ramp's alpha scales the pixel's, by the amount too. The
// mixed colour needs no clamp: both ends lie in 0..1 and so does the amount.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  float amount = passBlock[0].x;
  float column = clamp((pixel.r + pixel.g + pixel.b) * passBlock[0].z + passBlock[0].w, 0.5, passBlock[1].x);
  vec4 entry = texelFetch(rampTexture, ivec2(int(column), 0), 0);
  vec3 mapped = mix(pixel.rgb, entry.rgb, amount);
  float alphaFactor = 1.0 + (entry.a - 1.0) * amount;
  vec4 weighted = eraserWeighted(pixel, vec4(mapped, pixel.a * alphaFactor), eraserSelection(selectionTexture));
  fragColor = vec4(weighted.rgb, weighted.a * layerAlpha);
}
