// Colour tools: one fragment function per tool over the filter projector's
// vertex stages. Fragment buffer 0 (binding 16) holds the base uniforms, the
// layer image is texture 0, the tool's block is at binding 17; each tool
// binds the eraser selection at its own texture index. Every formula here
// has a C++ twin in src/colortools/KPColorToolMath, which the tests hold it
// to; change both together.

layout(std430, binding = 16) readonly buffer ColourToolBaseUniforms {
  float layerAlpha;
  float reserved;
  vec2 imageSize;
  vec2 inverseImageSize;
};
layout(binding = 0) uniform sampler2D inputTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;

const vec3 kLumaWeights = vec3(0.299, 0.587, 0.114);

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

//! fragment colorize_filter_fragment_shader
layout(std430, binding = 17) readonly buffer ColorizeFilterFSUniform {
  float colorRed;
  float colorGreen;
  float colorBlue;
  float unused0;
  float amount;
  float unused1;
  float unused2;
  float unused3;
};
layout(binding = 1) uniform sampler2D selectionTexture;
// Dark pixels take the colour darkened, light ones the colour lightened
// towards white, by the pixel's luma.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  vec3 color = vec3(colorRed, colorGreen, colorBlue);
  float luma = dot(pixel.rgb, kLumaWeights);
  vec3 tinted = luma < 0.5 ? color * (2.0 * luma) : mix(color, vec3(1.0), 2.0 * luma - 1.0);
  writeToolPixel(pixel, mix(pixel.rgb, tinted, amount), texture(selectionTexture, texCoord));
}

//! fragment temperature_filter_fragment_shader
layout(std430, binding = 17) readonly buffer TemperatureFilterFSUniform {
  float strength;
  float unused0;
  float unused1;
  float unused2;
  float targetHue;
  float targetSaturation;
  float targetLightness;
  float unused3;
};
layout(binding = 2) uniform sampler2D selectionTexture;
// Each channel scaled by the target colour over its luma, by the strength.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  vec3 target = hslToRgb(vec3(targetHue, targetSaturation, targetLightness));
  float targetLuma = max(dot(target, kLumaWeights), 1.0 / 255.0);
  vec3 effect = mix(pixel.rgb, pixel.rgb * target / targetLuma, strength);
  writeToolPixel(pixel, effect, texture(selectionTexture, texCoord));
}

//! fragment balance_filter_fragment_shader
layout(binding = 1) uniform sampler2D lookupTexture;
layout(binding = 2) uniform sampler2D selectionTexture;
// Each channel through its own byte of the lookup entry of its level.
void main() {
  vec4 pixel;
  if (!readLayerPixel(pixel)) return;
  ivec3 level = ivec3(clamp(pixel.rgb, 0.0, 1.0) * 255.0 + 0.5);
  vec3 effect = vec3(texelFetch(lookupTexture, ivec2(level.r, 0), 0).r,
                     texelFetch(lookupTexture, ivec2(level.g, 0), 0).g,
                     texelFetch(lookupTexture, ivec2(level.b, 0), 0).b);
  writeToolPixel(pixel, effect, texture(selectionTexture, texCoord));
}

//! fragment channel_mixer_filter_fragment_shader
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
  writeToolPixel(pixel, mixed, texture(selectionTexture, texCoord));
}

//! fragment targeted_adjust_filter_fragment_shader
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
  writeToolPixel(pixel, mix(pixel.rgb, clamp(c, 0.0, 1.0), weight), texture(selectionTexture, texCoord));
}
