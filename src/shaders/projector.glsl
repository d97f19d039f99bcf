// Projector family: the default vertex and fragment functions of the filter
// projector base. Vertex buffers: 0 quad positions, 1 texture coordinates,
// 2 placement uniforms, 3 the projected runs' matrix; fragment uniforms at
// binding 16, the input at texture 0.

// Straight-alpha "top over bottom".
vec4 straightOver(vec4 top, vec4 bottom) {
  float alpha = top.a + bottom.a * (1.0 - top.a);
  if (alpha <= 0.0) return vec4(bottom.rgb, 0.0);
  return vec4((top.rgb * top.a + bottom.rgb * bottom.a * (1.0 - top.a)) / alpha, alpha);
}

// The canvas quad's vertex stage: the corner's position at buffer 0, its
// canvas fraction (y down) at 1 and the layer's placement at 2 give
// gl_Position and texCoord, the fraction of the layer the corner shows.
#define CANVAS_QUAD_VERTEX                                                         \
  layout(std430, binding = 0) readonly buffer ProjectorPositions { vec2 positions[]; };     \
  layout(std430, binding = 1) readonly buffer ProjectorCanvasCoords { vec2 canvasCoords[]; }; \
  layout(std430, binding = 2) readonly buffer ProjectorPlacement {                 \
    float aspect;                                                                  \
    float angle;                                                                   \
    vec2 shift;                                                                    \
    vec2 inverseScale;                                                             \
  };                                                                               \
  layout(location = 0) out vec2 texCoord;                                          \
  void placeCanvasCorner() {                                                       \
    gl_Position = vec4(positions[gl_VertexID], 0.0, 1.0);                          \
    /* Canvas fraction -> fraction of the unrotated layer rectangle, then */      \
    /* the turn about the layer's centre undone in proportional units. */         \
    vec2 unshifted = (canvasCoords[gl_VertexID] + shift) * inverseScale;           \
    vec2 d = (unshifted - 0.5) * vec2(aspect, 1.0);                                \
    float c = cos(angle);                                                          \
    float s = sin(angle);                                                          \
    vec2 turned = vec2(c * d.x - s * d.y, s * d.x + c * d.y);                      \
    texCoord = 0.5 + turned / vec2(aspect, 1.0);                                   \
  }

// Hands the fragment stage the first words of fragment buffers 0 (the base
// uniforms) and 1 (the pass's block) as flat values, 0 past a buffer's end:
// a fragment function that reads them there instead of from the buffers pays
// no buffer read per pixel (llvmpipe reads a storage buffer in a fragment
// shader lane by lane). Built with WITHOUT_BLOCK for passes that bind no
// block: their block words are all 0. Built with CIRCLE_DISTORT_BLOCK for
// swirl, bump and pinch, whose block (CircleDistortFSBuffer) is declared at
// its six words, so that validation holds the bound buffer to that size.
#ifdef WITHOUT_BLOCK
#define PASS_BLOCK_WORDS                                                           \
  float blockWord(int i) { return 0.0; }
#elif defined(CIRCLE_DISTORT_BLOCK)
#define PASS_BLOCK_WORDS                                                           \
  layout(std430, binding = 17) readonly buffer ProjectorBlockWords { float blockWords[6]; }; \
  float blockWord(int i) { return i < 6 ? blockWords[i] : 0.0; }
#else
#define PASS_BLOCK_WORDS                                                           \
  layout(std430, binding = 17) readonly buffer ProjectorBlockWords { float blockWords[]; }; \
  float blockWord(int i) { return i < blockWords.length() ? blockWords[i] : 0.0; }
#endif
#define FLAT_PASS_WORDS_VERTEX                                                     \
  layout(std430, binding = 16) readonly buffer ProjectorBaseWords { float baseWords[]; };   \
  PASS_BLOCK_WORDS                                                                 \
  layout(location = 1) flat out vec4 passBase;                                     \
  layout(location = 2) flat out vec4 passBlock[2];                                 \
  float baseWord(int i) { return i < baseWords.length() ? baseWords[i] : 0.0; }    \
  void handOverPassWords() {                                                       \
    passBase = vec4(baseWord(0), baseWord(1), baseWord(2), baseWord(3));           \
    for (int i = 0; i < 2; ++i)                                                    \
      passBlock[i] = vec4(blockWord(4 * i), blockWord(4 * i + 1), blockWord(4 * i + 2), blockWord(4 * i + 3)); \
  }

//! vertex filter_projector_vertex_shader_type1
CANVAS_QUAD_VERTEX
void main() { placeCanvasCorner(); }

// The canvas quad's vertex stage with the pass's words handed over flat.
//! vertex filter_projector_vertex_shader_type1_flat filter_projector_vertex_shader_type1_flat_base:WITHOUT_BLOCK filter_projector_vertex_shader_type1_flat_circle:CIRCLE_DISTORT_BLOCK
CANVAS_QUAD_VERTEX
FLAT_PASS_WORDS_VERTEX
void main() {
  placeCanvasCorner();
  handOverPassWords();
}

// The projected runs' vertex stage (the unit quad placed by the matrix at
// buffer 3) with the pass's words handed over flat.
//! vertex filter_projector_vertex_shader_type2_flat filter_projector_vertex_shader_type2_flat_base:WITHOUT_BLOCK filter_projector_vertex_shader_type2_flat_circle:CIRCLE_DISTORT_BLOCK
layout(std430, binding = 0) readonly buffer ProjectedPositions { vec2 positions[]; };
layout(std430, binding = 1) readonly buffer ProjectedTexCoords { vec2 texCoords[]; };
layout(std430, binding = 3) readonly buffer ProjectedTransform { mat4 transform; };
layout(location = 0) out vec2 texCoord;
FLAT_PASS_WORDS_VERTEX
void main() {
  gl_Position = transform * vec4(positions[gl_VertexID], 0.0, 1.0);
  texCoord = texCoords[gl_VertexID];
  handOverPassWords();
}

//! fragment filter_pojector_fragment_shader_type1
layout(std430, binding = 16) readonly buffer ProjectorFragmentUniforms {
  float alpha;
  float reserved;
  vec2 imageSize;
  vec2 inverseImageSize;
};
layout(binding = 0) uniform sampler2D inputTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  if (any(lessThan(texCoord, vec2(0.0))) || any(greaterThan(texCoord, vec2(1.0)))) {
    fragColor = vec4(0.0);
    return;
  }
  vec4 color = texture(inputTexture, texCoord);
  fragColor = vec4(color.rgb, color.a * alpha);
}

//! fragment filter_pojector_fragment_shader_type2
layout(std430, binding = 16) readonly buffer ProjectorFragmentUniforms {
  float alpha;
  float reserved;
  vec2 imageSize;
  vec2 inverseImageSize;
};
layout(binding = 0) uniform sampler2D inputTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 color = texture(inputTexture, texCoord);
  fragColor = vec4(color.rgb, color.a * alpha);
}

// Rectangle projectors: positions at binding 0, source corners at 1, target
// corners at 2. The target's own pixel comes from vorandelTargetPixel(), so
// the target is not bound a second time.

//! vertex image_projector_vertex_shader
layout(std430, binding = 0) readonly buffer RectPositions { vec2 positions[]; };
layout(std430, binding = 1) readonly buffer RectSourceCorners { vec2 sourceCorners[]; };
layout(std430, binding = 2) readonly buffer RectTargetCorners { vec2 targetCorners[]; };
layout(location = 0) out vec2 texCoord;
layout(location = 1) out vec2 targetCoord;
void main() {
  gl_Position = vec4(positions[gl_VertexID], 0.0, 1.0);
  texCoord = sourceCorners[gl_VertexID];
  targetCoord = targetCorners[gl_VertexID];
}

//! fragment pixel_projector_fragment_shader
// The target stays over the patch: opaque target pixels keep their colour,
// transparent ones take the patch's, partly covered ones mix by their alpha.
layout(binding = 0) uniform sampler2D sourceTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 1) in vec2 targetCoord;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = straightOver(vorandelTargetPixel(), texture(sourceTexture, texCoord)); }

//! fragment image_projector_fragment_shader
// The patch covers the target by its alpha: alpha 0 leaves the target as it
// was, alpha 1 replaces it.
layout(binding = 0) uniform sampler2D sourceTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 1) in vec2 targetCoord;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = straightOver(texture(sourceTexture, texCoord), vorandelTargetPixel()); }

// Layer projector: the caller's quad at binding 0, its texture coordinates at
// 1 (canvas fractions, y down), the placement at 2; alpha at binding 16.

//! vertex layer_projector_vertex_shader
layout(std430, binding = 0) readonly buffer LayerPositions { vec2 positions[]; };
layout(std430, binding = 1) readonly buffer LayerCanvasCoords { vec2 canvasCoords[]; };
layout(std430, binding = 2) readonly buffer LayerPlacement {
  float aspect;
  float angle;
  vec2 shift;
  vec2 inverseScale;
};
layout(location = 0) out vec2 texCoord;
void main() {
  gl_Position = vec4(positions[gl_VertexID], 0.0, 1.0);
  vec2 d = ((canvasCoords[gl_VertexID] + shift) * inverseScale - 0.5) * vec2(aspect, 1.0);
  float c = cos(angle);
  float s = sin(angle);
  texCoord = 0.5 + vec2(c * d.x - s * d.y, s * d.x + c * d.y) / vec2(aspect, 1.0);
}

//! fragment layer_pojector_fragment_shader
layout(std430, binding = 16) readonly buffer LayerAlpha { float alpha; };
layout(binding = 0) uniform sampler2D layerTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  if (any(lessThan(texCoord, vec2(0.0))) || any(greaterThan(texCoord, vec2(1.0)))) {
    fragColor = vec4(0.0);
    return;
  }
  vec4 color = texture(layerTexture, texCoord);
  fragColor = vec4(color.rgb, color.a * alpha);
}
