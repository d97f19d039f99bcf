// The shape tool's pass over the filter projector's projected vertex stage:
// the layer at texture 0 (straight alpha), the shape target at texture 1
// (premultiplied, the layer's size and rows), the softened selection at
// texture 2, the base uniforms at binding 16 and the shapes' coverage
// factor at binding 17.

//! fragment shape_filter_fragment_shader
layout(std430, binding = 16) readonly buffer ShapeBaseUniforms {
  float layerAlpha;
  float reserved;
  vec2 imageSize;
  vec2 inverseImageSize;
};
layout(std430, binding = 17) readonly buffer ShapeFilterFSUniform {
  float shapeAmount;
};
layout(binding = 0) uniform sampler2D inputTexture;
layout(binding = 1) uniform sampler2D shapeTexture;
layout(binding = 2) uniform sampler2D selectionTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 layer = texture(inputTexture, texCoord);
  // Left out where the selection is opaque, as the colour tools' eraser does.
  float keep = shapeAmount * (1.0 - texture(selectionTexture, texCoord).a);
  vec4 shape = texture(shapeTexture, texCoord) * keep;
  float alpha = shape.a + layer.a * (1.0 - shape.a);
  vec3 colour = alpha > 0.0 ? (shape.rgb + layer.rgb * layer.a * (1.0 - shape.a)) / alpha : layer.rgb;
  fragColor = vec4(colour, alpha * layerAlpha);
}
