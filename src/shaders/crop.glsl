// Straightening: the source quad turned and enlarged by the matrix at
// binding 2, positions at 0 and texture coordinates at 1.

//! vertex straightner_vertex_shader
layout(std430, binding = 0) readonly buffer StraightenPositions { vec2 positions[]; };
layout(std430, binding = 1) readonly buffer StraightenTexCoords { vec2 texCoords[]; };
layout(std430, binding = 2) readonly buffer StraightenMatrix { mat4 transform; };
layout(location = 0) out vec2 texCoord;
void main() {
  gl_Position = transform * vec4(positions[gl_VertexID], 0.0, 1.0);
  texCoord = texCoords[gl_VertexID];
}

//! fragment straightner_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(sourceTexture, texCoord); }
