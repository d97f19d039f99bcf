// Backdrops, placed images and meshes: the checkerboard projector, the image
// and alpha projector, the image transformer and the mesh filter. Vertex
// buffers are storage blocks at bindings 0..; fragment buffer i is binding
// 16 + i.

const vec3 kTransformLumaWeights = vec3(0.2126, 0.7152, 0.0722);

//! fragment checkboard_fragment_shader
layout(std430, binding = 16) readonly buffer CheckboardUniforms {
  float backdropStrength;
  float useBackdropTexture;
  float blackAndWhite;
  float centreX;
  float centreY;
  float squaresAcross;
  float squaresDown;
};
layout(binding = 0) uniform sampler2D imageTexture;
layout(binding = 2) uniform sampler2D backdropTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;

const float kLightSquare = 1.0;
const float kDarkSquare = 0.8;

vec3 checkerboard(vec2 uv) {
  ivec2 cell = ivec2(floor(uv * vec2(squaresAcross, squaresDown)));
  return vec3(((cell.x + cell.y) & 1) == 0 ? kLightSquare : kDarkSquare);
}

// The backdrop picture fills the target keeping its own aspect, centred.
vec3 backdropPicture(vec2 uv) {
  vec2 pictureSize = vec2(textureSize(backdropTexture, 0));
  float pictureAspect = pictureSize.x / pictureSize.y;
  float targetAspect = 2.0 * centreX;
  float shownHeight = max(1.0, targetAspect / pictureAspect);
  vec2 fromCentre = vec2(uv.x * targetAspect, uv.y) - vec2(centreX, centreY);
  vec3 picture = texture(backdropTexture, 0.5 + fromCentre / vec2(shownHeight * pictureAspect, shownHeight)).rgb;
  return mix(vec3(1.0), picture, backdropStrength);
}

void main() {
  vec4 image = texture(imageTexture, texCoord);
  if (blackAndWhite > 0.5) {
    fragColor = vec4(vec3(image.a), 1.0);
    return;
  }
  vec3 backdrop = useBackdropTexture > 0.5 ? backdropPicture(texCoord) : checkerboard(texCoord);
  fragColor = vec4(mix(backdrop, image.rgb, image.a), 1.0);
}

//! fragment image_alpha_projector_fragment_shader
layout(binding = 0) uniform sampler2D colorTexture;
layout(binding = 1) uniform sampler2D alphaTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 1) in vec2 targetCoord;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(texture(colorTexture, texCoord).rgb, texture(alphaTexture, texCoord).r); }

// Image transformer: the target-aspect quad at binding 0, its texture
// coordinates at 1, the placement matrix at 2.

//! fragment image_transformer_fragment_shader
layout(std430, binding = 16) readonly buffer TransformerUniforms {
  vec2 placedSize;
  vec2 placedSizeAgain;
  int antiAlias;
  int removeAlphaChannel;
  int useLuminanceAsAlpha;
  int invertAlpha;
  float contrast;
  float brightness;
};
layout(binding = 0) uniform sampler2D imageTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;

// Contrast arrives as 0..10 with 5 neutral: each 2.5 doubles or halves the
// slope about mid grey. Brightness arrives as -0.5..0.5, 0 neutral.
float adjustedLuminance(vec3 rgb) {
  float slope = exp2((contrast - 5.0) / 2.5);
  return clamp((dot(rgb, kTransformLumaWeights) - 0.5) * slope + 0.5 + brightness, 0.0, 1.0);
}

void main() {
  vec4 color = texture(imageTexture, texCoord);
  if (useLuminanceAsAlpha != 0) {
    float alpha = adjustedLuminance(color.rgb);
    color.a = invertAlpha != 0 ? 1.0 - alpha : alpha;
  }
  if (removeAlphaChannel != 0) color.a = 1.0;
  if (antiAlias != 0) {
    // Pixels within one pixel of the placed edge fade out, so a turned image
    // does not show stair steps.
    vec2 fromEdge = min(texCoord, 1.0 - texCoord) * placedSize;
    color.a *= clamp(min(fromEdge.x, fromEdge.y), 0.0, 1.0);
  }
  fragColor = color;
}

// Mesh filter: grid positions at binding 0 (unit-quad space), their texture
// coordinates at 1, the placement matrix at 3; alpha at fragment binding 16.
// The copy program serves runs at full opacity, where the multiply by alpha
// changes nothing. The placement matrix is affine, so w is 1 at every vertex
// and the coordinate is interpolated linearly: the same values as with the
// per-pixel division by w, for less work per pixel block. The "_smooth"
// forms divide, as the reference the others are checked against.

//! fragment mesh_filter_fragment_shader mesh_filter_fragment_shader_smooth:SMOOTH_COORDINATE
layout(std430, binding = 16) readonly buffer MeshFragmentUniforms {
  float alpha;
  float reserved;
  vec2 imageSize;
  vec2 inverseImageSize;
};
layout(binding = 0) uniform sampler2D layerTexture;
#ifdef SMOOTH_COORDINATE
layout(location = 0) in vec2 texCoord;
#else
layout(location = 0) noperspective in vec2 texCoord;
#endif
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 color = texture(layerTexture, texCoord);
  fragColor = vec4(color.rgb, color.a * alpha);
}

//! fragment mesh_filter_copy_fragment_shader mesh_filter_copy_fragment_shader_smooth:SMOOTH_COORDINATE
layout(binding = 0) uniform sampler2D layerTexture;
#ifdef SMOOTH_COORDINATE
layout(location = 0) in vec2 texCoord;
#else
layout(location = 0) noperspective in vec2 texCoord;
#endif
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(layerTexture, texCoord); }
