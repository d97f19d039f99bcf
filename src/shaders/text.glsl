// The older text painter: one full-target quad. The text image holds white
// letters whose coverage is their alpha; they are filled with the text
// colour or, when useTexture is 1, with the tile repeated at its own pixel
// size, over a shadow read from the blurred copy at the shifted coordinates
// in the shadow colour and opacity. The result is premultiplied.

//! vertex text_painter_vertex_shader
layout(std430, binding = 0) readonly buffer TextPainterPositions { vec2 positions[]; };
layout(std430, binding = 1) readonly buffer TextPainterTexCoords { vec2 texCoords[]; };
layout(location = 0) out vec2 texCoord;
void main() {
  gl_Position = vec4(positions[gl_VertexID], 0.0, 1.0);
  texCoord = texCoords[gl_VertexID];
}

//! fragment text_painter_fragment_shader
layout(std430, binding = 16) readonly buffer TextPainterFSUniform {
  vec4 textColor;
  vec4 shadowColor;
  vec2 shadowOffset;
  float shadowOpacity;
  float useTexture;
};
layout(binding = 0) uniform sampler2D textTexture;
layout(binding = 1) uniform sampler2D shadowTexture;
layout(binding = 2) uniform sampler2D tileTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  float coverage = texture(textTexture, texCoord).a;
  vec4 fill = textColor;
  if (useTexture > 0.5) {
    vec2 repeats = vec2(textureSize(textTexture, 0)) / vec2(max(textureSize(tileTexture, 0), ivec2(1)));
    fill = vec4(texture(tileTexture, fract(texCoord * repeats)).rgb, textColor.a);
  }
  float letters = coverage * fill.a;
  float shadow = texture(shadowTexture, texCoord - shadowOffset).a * shadowOpacity * shadowColor.a;
  float alpha = letters + shadow * (1.0 - letters);
  vec3 colour = fill.rgb * letters + shadowColor.rgb * shadow * (1.0 - letters);
  fragColor = vec4(colour, alpha);
}

// The text tool's pass over the projected layer: the text image (the layer's
// size, premultiplied; cleared to 0 where nothing is drawn) laid over the
// layer's straight colour by its coverage, the layer's alpha untouched, as
// the tool's accept draws the texts into the layer. `textOpacity` is 1.

//! fragment text_filter_fragment_shader
layout(std430, binding = 16) readonly buffer TextFilterBaseUniforms {
  float alpha;
  float reserved;
  vec2 imageSize;
  vec2 inverseImageSize;
};
layout(std430, binding = 17) readonly buffer TextFilterFSUniform { float textOpacity; };
layout(binding = 0) uniform sampler2D inputTexture;
layout(binding = 1) uniform sampler2D textTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 layer = texture(inputTexture, texCoord);
  vec4 text = texture(textTexture, texCoord) * textOpacity;
  vec3 colour = min(text.rgb + layer.rgb * (1.0 - text.a), vec3(1.0));
  fragColor = vec4(colour, layer.a * alpha);
}
