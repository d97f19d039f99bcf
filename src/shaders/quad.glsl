// Quads and meshes drawn by gl_VertexID: positions at binding 0 and texture
// coordinates at 1, as the engine's one-draw passes, the image blender, the
// backdrop, the image transformer, the mesh filter and the filter projector
// all lay them out. Each named stage below is one of those passes' vertex
// function; they share one body.

layout(std430, binding = 0) readonly buffer QuadPositions { vec2 positions[]; };
layout(std430, binding = 1) readonly buffer QuadTexCoords { vec2 texCoords[]; };
layout(location = 0) out vec2 texCoord;

// The vertex as given (identity) or placed by a pass's matrix; its texture
// coordinate passed on unchanged.
void passThroughVertex(mat4 transform) {
  gl_Position = transform * vec4(positions[gl_VertexID], 0.0, 1.0);
  texCoord = texCoords[gl_VertexID];
}

//! vertex filter_basic_vertex_shader
void main() { passThroughVertex(mat4(1.0)); }

//! vertex cropper_vertex_shader
void main() { passThroughVertex(mat4(1.0)); }

//! vertex rgba2r_vertex_shader
void main() { passThroughVertex(mat4(1.0)); }

//! vertex randomize_texture_vertex_shader
void main() { passThroughVertex(mat4(1.0)); }

//! vertex blender_vertex_shader
void main() { passThroughVertex(mat4(1.0)); }

//! vertex checkboard_vertex_shader
void main() { passThroughVertex(mat4(1.0)); }

//! vertex histo_spec_vertex_shader
// Its fragment stage is built over the colour tools' text, which takes the
// tools' flat words at locations 1 and 2; this pass has none and hands 0.
layout(location = 1) flat out vec4 passBase;
layout(location = 2) flat out vec4 passBlock[2];
void main() {
  passThroughVertex(mat4(1.0));
  passBase = vec4(0.0);
  passBlock[0] = passBlock[1] = vec4(0.0);
}

//! vertex image_transformer_vertex_shader
layout(std430, binding = 2) readonly buffer TransformerMatrix { mat4 transform; };
void main() { passThroughVertex(transform); }

//! vertex mesh_filter_vertex_shader
layout(std430, binding = 3) readonly buffer MeshTransform { mat4 transform; };
void main() { passThroughVertex(transform); }

//! vertex filter_projector_vertex_shader_type2
layout(std430, binding = 3) readonly buffer ProjectorTransform { mat4 transform; };
void main() { passThroughVertex(transform); }
