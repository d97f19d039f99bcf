// Mask engine: the passes that move mask values between the shared mask
// target, 8-bit snapshots and a layer's alpha, and the mask brush's dabs.
// Quads come as two std430 arrays (positions at binding 0, texture
// coordinates at binding 1) read by gl_VertexID; a pass's one float uniform
// is at binding 16.

// The passes' vertex stage: a quad from the two arrays, texture coordinates
// passed through.
#define MASK_QUAD_VERTEX_STAGE                                               \
  layout(std430, binding = 0) readonly buffer MaskQuadPositions {             \
    vec2 positions[];                                                        \
  };                                                                         \
  layout(std430, binding = 1) readonly buffer MaskQuadTexCoords {             \
    vec2 texCoords[];                                                        \
  };                                                                         \
  layout(location = 0) out vec2 texCoord;                                    \
  void main() {                                                              \
    gl_Position = vec4(positions[gl_VertexID], 0.0, 1.0);                   \
    texCoord = texCoords[gl_VertexID];                                       \
  }

// What a merge writes into alpha for a mask value a: a itself (the blend
// multiplies), or 1 - a while restoring (the blend adds).
float maskContribution(float a, float isNegative) { return mix(a, 1.0 - a, isNegative); }

//! vertex mask_extractor_vertex_shader
MASK_QUAD_VERTEX_STAGE

//! fragment mask_extractor_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(sourceTexture, texCoord); }

//! vertex mask_merger_vertex_shader
MASK_QUAD_VERTEX_STAGE

// Alpha a of the mask, or 1 - a while restoring: with the blend state the
// layer's alpha becomes alpha x a (erase) or min(1, alpha + 1 - a) (restore).
//! fragment mask_merger_fragment_shader
layout(binding = 0) uniform sampler2D maskTexture;
layout(std430, binding = 16) readonly buffer MergerUniforms { float isNegative; };
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  float a = texture(maskTexture, texCoord).a;
  fragColor = vec4(0.0, 0.0, 0.0, maskContribution(a, isNegative));
}

//! vertex mask_projector_vertex_shader
MASK_QUAD_VERTEX_STAGE

// A step's snapshot may come as a one-channel image (maskInRed 1), which
// spares replays the four-byte form of every snapshot.
//! fragment mask_projector_fragment_shader
layout(binding = 0) uniform sampler2D maskTexture;
layout(std430, binding = 16) readonly buffer ProjectorUniforms {
  float isNegative;
  float maskInRed;
};
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 mask = texture(maskTexture, texCoord);
  float a = mix(mask.a, mask.r, maskInRed);
  fragColor = vec4(0.0, 0.0, 0.0, maskContribution(a, isNegative));
}

//! vertex merge_mask_vertex_shader
MASK_QUAD_VERTEX_STAGE

// The brush mask added to the previous content (texture 1, a copy of the
// target), or taken away from it while erasing.
//! fragment merge_mask_fragment_shader
layout(binding = 0) uniform sampler2D brushMask;
layout(binding = 1) uniform sampler2D previousContent;
layout(std430, binding = 16) readonly buffer MergeMaskUniforms { float isErase; };
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 previous = texture(previousContent, texCoord);
  vec4 brush = texture(brushMask, texCoord);
  fragColor = clamp(isErase > 0.5 ? previous - brush : previous + brush, 0.0, 1.0);
}

//! vertex mask_brush_vertex_shader
layout(std430, binding = 0) readonly buffer BrushDabs { vec2 dabs[]; };
layout(std430, binding = 1) readonly buffer BrushPointSize { float pointSize; };
void main() {
  gl_Position = vec4(dabs[gl_VertexID], 0.0, 1.0);
  gl_PointSize = pointSize;
}

// The tip's value; the blend state multiplies the target's alpha by it.
//! fragment mask_brush_fragment_shader
layout(binding = 0) uniform sampler2D tipTexture;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(tipTexture, gl_PointCoord); }
