// Canvas views: one texture drawn over the view as a four-vertex strip.
// Vertices are (x, y, u, v) in one storage buffer; the 2 x 2 scale matrix
// fits the texture into the view. The views give v = 1 at the top while the
// engine keeps row 0 of an image at v = 0, so v is turned over here and
// pictures stand upright.

//! vertex vertex_reshape
layout(std430, binding = 0) readonly buffer ReshapeVertices { vec4 vertices[]; };
layout(std430, binding = 1) readonly buffer ReshapeScale { mat2 scaleMatrix; };
layout(location = 0) out vec2 texCoord;
void main() {
  vec4 vertex = vertices[gl_VertexID];
  gl_Position = vec4(scaleMatrix * vertex.xy, 0.0, 1.0);
  texCoord = vec2(vertex.z, 1.0 - vertex.w);
}

//! fragment fragment_texture
layout(binding = 0) uniform sampler2D shownTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(shownTexture, texCoord); }
