// GPU image engine: the one-draw passes, image filters, compute passes,
// cropper, channel and random-texture passes. Quads come as two storage
// buffers (positions at binding 0, texture coordinates at binding 1) read by
// gl_VertexID; fragment uniforms start at binding 16.

const vec3 kLumaWeights = vec3(0.2126, 0.7152, 0.0722);

// sRGB (D65) <-> CIE L*a*b*, stored in 8-bit channels as L / 100 and
// (a + 128) / 255, (b + 128) / 255.
float srgbToLinear(float c) { return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4); }
float linearToSrgb(float c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * pow(c, 1.0 / 2.4) - 0.055; }
const vec3 kWhiteD65 = vec3(0.95047, 1.0, 1.08883);
float labF(float t) { return t > 0.008856452 ? pow(t, 1.0 / 3.0) : t / 0.128418549 + 0.137931034; }
float labFInverse(float t) { return t > 0.206896552 ? t * t * t : 0.128418549 * (t - 0.137931034); }

vec3 rgbToStoredLab(vec3 rgb) {
  vec3 linear = vec3(srgbToLinear(rgb.r), srgbToLinear(rgb.g), srgbToLinear(rgb.b));
  vec3 xyz = mat3(0.4124564, 0.2126729, 0.0193339, 0.3575761, 0.7151522, 0.1191920, 0.1804375, 0.0721750,
                  0.9503041) * linear / kWhiteD65;
  vec3 f = vec3(labF(xyz.x), labF(xyz.y), labF(xyz.z));
  vec3 lab = vec3(116.0 * f.y - 16.0, 500.0 * (f.x - f.y), 200.0 * (f.y - f.z));
  return clamp(vec3(lab.x / 100.0, (lab.y + 128.0) / 255.0, (lab.z + 128.0) / 255.0), 0.0, 1.0);
}

vec3 storedLabToRgb(vec3 stored) {
  vec3 lab = vec3(stored.x * 100.0, stored.y * 255.0 - 128.0, stored.z * 255.0 - 128.0);
  float fy = (lab.x + 16.0) / 116.0;
  vec3 f = vec3(fy + lab.y / 500.0, fy, fy - lab.z / 200.0);
  vec3 xyz = vec3(labFInverse(f.x), labFInverse(f.y), labFInverse(f.z)) * kWhiteD65;
  vec3 linear = mat3(3.2404542, -0.9692660, 0.0556434, -1.5371385, 1.8760108, -0.2040259, -0.4985314, 0.0415560,
                     1.0572252) * xyz;
  linear = clamp(linear, 0.0, 1.0);
  return vec3(linearToSrgb(linear.r), linearToSrgb(linear.g), linearToSrgb(linear.b));
}

uint hashUint(uint x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

float hashToUnit(uint x) { return float(hashUint(x) >> 8) / 16777215.0; }

//! fragment default_filter_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(sourceTexture, texCoord); }

//! fragment filter_copy_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(std430, binding = 16) readonly buffer CopyUniforms { vec4 channels; };
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = mix(vorandelTargetPixel(), texture(sourceTexture, texCoord), channels); }

//! fragment filter_scale_copy_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(std430, binding = 16) readonly buffer ScaleCopyUniforms {
  vec4 channels;
  float scale;
};
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  vec2 scaled = (texCoord - 0.5) * scale + 0.5;
  fragColor = mix(vorandelTargetPixel(), texture(sourceTexture, scaled), channels);
}

//! fragment filter_partial_copy_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(std430, binding = 16) readonly buffer PartialCopyUniforms {
  vec4 channels;
  float ymax;
};
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 target = vorandelTargetPixel();
  fragColor = texCoord.y < ymax ? mix(target, texture(sourceTexture, texCoord), channels) : target;
}

//! fragment filter_paste_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(std430, binding = 16) readonly buffer PasteUniforms {
  vec4 channels;
  float premultiplied;
};
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 target = vorandelTargetPixel();
  vec4 source = texture(sourceTexture, texCoord);
  vec4 result = target;
  if (source.a > 0.0) {
    vec3 sourceColor = premultiplied > 0.5 ? source.rgb : source.rgb * source.a;
    float alpha = source.a + target.a * (1.0 - source.a);
    vec3 color = (sourceColor + target.rgb * target.a * (1.0 - source.a)) / alpha;
    result = clamp(vec4(color, alpha), 0.0, 1.0);
  }
  fragColor = mix(target, result, channels);
}

//! fragment filter_fill_fragment_shader
layout(std430, binding = 16) readonly buffer FillUniforms {
  vec4 channels;
  vec4 fillColor;
};
layout(location = 0) out vec4 fragColor;
void main() { fragColor = mix(vorandelTargetPixel(), fillColor, channels); }

//! fragment invert_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(std430, binding = 16) readonly buffer InvertUniforms { vec4 channels; };
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = mix(vorandelTargetPixel(), 1.0 - texture(sourceTexture, texCoord), channels); }

//! fragment filter_alpha_threshold_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(std430, binding = 16) readonly buffer ThresholdUniforms { float threshold; };
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 source = texture(sourceTexture, texCoord);
  fragColor = vec4(source.rgb, source.a >= threshold ? 1.0 : 0.0);
}

//! fragment filter_white_to_color_and_alpha_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(std430, binding = 16) readonly buffer WhiteToColorUniforms {
  vec4 unused;
  vec4 color;
};
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  float level = dot(texture(sourceTexture, texCoord).rgb, kLumaWeights);
  fragColor = vec4(color.rgb, level * color.a);
}

//! fragment filter_alpha_to_white_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(vec3(texture(sourceTexture, texCoord).a), 1.0); }

//! fragment saturation_filter_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(std430, binding = 16) readonly buffer SaturationUniforms { float saturation; };
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 source = texture(sourceTexture, texCoord);
  vec3 grey = vec3(dot(source.rgb, kLumaWeights));
  fragColor = vec4(clamp(mix(grey, source.rgb, saturation), 0.0, 1.0), source.a);
}

//! fragment lookup_filter_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(binding = 1) uniform sampler2D lookupTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
float lookUp(float value) {
  int index = clamp(int(value * 255.0 + 0.5), 0, 255);
  return texelFetch(lookupTexture, ivec2(index, 0), 0).r;
}
void main() {
  vec4 source = texture(sourceTexture, texCoord);
  fragColor = vec4(lookUp(source.r), lookUp(source.g), lookUp(source.b), source.a);
}

//! fragment smoothen_filter_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(binding = 1) uniform sampler2D spatialKernel;
layout(binding = 2) uniform sampler2D intensityKernel;
layout(std430, binding = 16) readonly buffer SmoothenRadius { float radius; };
layout(std430, binding = 17) readonly buffer SmoothenStep { vec2 stepSize; };
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 centre = texture(sourceTexture, texCoord);
  int first = int(-radius);
  vec4 sum = vec4(0.0);
  float weightSum = 0.0;
  for (int i = first; float(i) <= radius; ++i) {
    vec4 tap = texture(sourceTexture, texCoord + float(i) * stepSize);
    int difference = clamp(int(dot(abs(tap.rgb - centre.rgb), vec3(255.0 / 3.0)) + 0.5), 0, 255);
    float weight = texelFetch(spatialKernel, ivec2(i - first, 0), 0).r *
                   texelFetch(intensityKernel, ivec2(difference, 0), 0).r;
    sum += tap * weight;
    weightSum += weight;
  }
  fragColor = weightSum > 0.0 ? sum / weightSum : centre;
}

//! fragment sharpen_filter_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(binding = 1) uniform sampler2D blurredTexture;
layout(std430, binding = 16) readonly buffer SharpenUniforms { float sharpness; };
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 source = texture(sourceTexture, texCoord);
  vec3 blurred = texture(blurredTexture, texCoord).rgb;
  fragColor = vec4(clamp(source.rgb + (source.rgb - blurred) * sharpness, 0.0, 1.0), source.a);
}

//! kernel basic_rgb2lab_filter
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 0) uniform sampler2D sourceTexture;
layout(binding = 1, rgba8) uniform image2D targetImage;
layout(std430, binding = 0) readonly buffer Rgb2LabUniforms { vec4 channels; };
void main() {
  ivec2 position = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(position, imageSize(targetImage)))) return;
  vec4 source = texelFetch(sourceTexture, position, 0);
  vec4 target = imageLoad(targetImage, position);
  imageStore(targetImage, position, mix(target, vec4(rgbToStoredLab(source.rgb), source.a), channels));
}

//! kernel basic_lab2rgb_filter
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 0) uniform sampler2D sourceTexture;
layout(binding = 1, rgba8) uniform image2D targetImage;
layout(std430, binding = 0) readonly buffer Lab2RgbUniforms { vec4 channels; };
void main() {
  ivec2 position = ivec2(gl_GlobalInvocationID.xy);
  if (any(greaterThanEqual(position, imageSize(targetImage)))) return;
  vec4 source = texelFetch(sourceTexture, position, 0);
  vec4 target = imageLoad(targetImage, position);
  imageStore(targetImage, position, mix(target, vec4(storedLabToRgb(source.rgb), source.a), channels));
}

//! fragment cropper_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(sourceTexture, texCoord); }

//! fragment rgba2r_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(std430, binding = 16) readonly buffer ChannelUniforms {
  int copyChannel;
  float invert;
  float threshold;
};
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  float value = texture(sourceTexture, texCoord)[clamp(copyChannel, 0, 3)];
  if (invert == 1.0) value = 1.0 - value;
  fragColor = vec4(value >= threshold ? 1.0 : 0.0, 0.0, 0.0, 1.0);
}

//! fragment randomize_texture_fragment_shader
layout(std430, binding = 16) readonly buffer RandomUniforms {
  float time;
  float timeSliceSize;
  vec2 size;
};
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  // One pattern per time slice; within a slice the pattern fades linearly.
  float slice = timeSliceSize > 0.0 ? floor(time / timeSliceSize) : time;
  float age = timeSliceSize > 0.0 ? (time - slice * timeSliceSize) / timeSliceSize : 0.0;
  uvec2 pixel = uvec2(min(texCoord * size, size - 1.0));
  uint seed = hashUint(pixel.x + hashUint(pixel.y + hashUint(floatBitsToUint(slice))));
  vec3 random = vec3(hashToUnit(seed), hashToUnit(seed ^ 0x9e3779b9u), hashToUnit(seed ^ 0x85ebca6bu));
  fragColor = vec4(random * (1.0 - age), 1.0);
}
