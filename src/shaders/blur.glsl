// Blur effects: one fragment function per effect over the filter projector's
// vertex stages. Fragment buffer 0 (binding 16) holds the base uniforms, the
// layer image is texture 0, the effect's block is at binding 17. Every law
// here has a C++ twin in tests/support/BlurReference, which the tests hold it
// to; change both together.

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
