// Light and shadow effects. Every function here declares its own bindings:
// vertex buffers 0 positions, 1 texture coordinates, 3 the projected runs'
// matrix; fragment buffer 0 (binding 16) the filter base's uniforms, an
// effect's block at binding 17; the layer image is texture 0.

//! vertex light_overlay_filter_vertex_shader
// Layer coordinates (0..1, y down) and where they fall in the light texture:
// turned about the offset by the angle in square units of the layer, then
// sized so that the texture keeps its own proportions (aspect) at 1 / invScale.
layout(std430, binding = 0) readonly buffer LightOverlayPositions { vec2 positions[]; };
layout(std430, binding = 1) readonly buffer LightOverlayTexCoords { vec2 texCoords[]; };
layout(std430, binding = 3) readonly buffer LightOverlayTransform { mat4 transform; };
layout(std430, binding = 4) readonly buffer KPLightOverlayVSUniforms {
  vec2 aspect;
  vec2 offset;
  float angle;
  float invScale;
};
layout(binding = 0) uniform sampler2D inputTexture;
layout(location = 0) out vec2 texCoord;
layout(location = 1) out vec2 lightCoord;
void main() {
  gl_Position = transform * vec4(positions[gl_VertexID], 0.0, 1.0);
  texCoord = texCoords[gl_VertexID];
  vec2 inputSize = vec2(textureSize(inputTexture, 0));
  float inputAspect = inputSize.y > 0.0 ? inputSize.x / inputSize.y : 1.0;
  vec2 square = (texCoord - offset) * vec2(inputAspect, 1.0);
  float c = cos(angle);
  float s = sin(angle);
  vec2 turned = vec2(c * square.x + s * square.y, -s * square.x + c * square.y);
  lightCoord = 0.5 + turned / vec2(inputAspect, 1.0) * aspect * invScale;
}

//! fragment light_overlay_filter_fragment_shader
// The light screened onto the layer at `amount`; with modifyAlpha 1 the light
// also raises the alpha (where the layer is clear, the light's own colour
// shows). Where the eraser selection is opaque the layer stays.
layout(std430, binding = 16) readonly buffer LightOverlayBaseUniforms {
  float layerAlpha;
  float reserved;
  vec2 imageSize;
  vec2 inverseImageSize;
};
layout(std430, binding = 17) readonly buffer KPLightOverlayFSUniforms {
  float amount;
  float modifyAlpha;
};
layout(binding = 0) uniform sampler2D inputTexture;
layout(binding = 1) uniform sampler2D lightTexture;
layout(binding = 2) uniform sampler2D selectionTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 1) in vec2 lightCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  if (any(lessThan(texCoord, vec2(0.0))) || any(greaterThan(texCoord, vec2(1.0)))) {
    fragColor = vec4(0.0);
    return;
  }
  vec4 pixel = texture(inputTexture, texCoord);
  bool inside = all(greaterThanEqual(lightCoord, vec2(0.0))) && all(lessThanEqual(lightCoord, vec2(1.0)));
  vec3 light = inside ? clamp(texture(lightTexture, lightCoord).rgb, 0.0, 1.0) * amount : vec3(0.0);
  vec3 screened = 1.0 - (1.0 - pixel.rgb) * (1.0 - light);
  float strength = max(light.r, max(light.g, light.b));
  float lightAlpha = strength * modifyAlpha;
  float alpha = pixel.a + (1.0 - pixel.a) * lightAlpha;
  vec3 lightColour = strength > 0.0 ? light / strength : vec3(0.0);
  vec3 colour = alpha > 0.0 ? (screened * pixel.a + lightColour * lightAlpha * (1.0 - pixel.a)) / alpha : pixel.rgb;
  vec4 result = mix(vec4(colour, alpha), pixel, texture(selectionTexture, texCoord).a);
  fragColor = vec4(result.rgb, result.a * layerAlpha);
}
// The light wrap is compiled at run time from these named texts, after the
// compositor's blend text, with BLEND_FUNC replaced by the mode's function.
#if 0
//= light_wrap_vertex_template
layout(std430, binding = 0) readonly buffer LightWrapPositions { vec2 positions[]; };
layout(std430, binding = 1) readonly buffer LightWrapTexCoords { vec2 texCoords[]; };
layout(std430, binding = 3) readonly buffer LightWrapTransform { mat4 transform; };
layout(location = 0) out vec2 texCoord;
void main() {
  gl_Position = transform * vec4(positions[gl_VertexID], 0.0, 1.0);
  texCoord = texCoords[gl_VertexID];
}
//= light_wrap_fragment_template
layout(std430, binding = 17) readonly buffer LightWrapFilterFSUniform {
  float opacity;
  float ambience;
};
layout(binding = 0) uniform sampler2D inputTexture;
layout(binding = 1) uniform sampler2D lighWrapTexture;
layout(binding = 2) uniform sampler2D ambienceTexture;
layout(binding = 3) uniform sampler2D selectionTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
// The layer takes on the hue and saturation of the blurred surroundings at
// `ambience`; the blurred band blends onto it towards the edge at `opacity`;
// an opaque selection keeps both away. The alpha stays.
void main() {
  vec4 P = texture(inputTexture, texCoord);
  vec4 L = texture(lighWrapTexture, texCoord);
  vec4 A = texture(ambienceTexture, texCoord);
  vec4 S = texture(selectionTexture, texCoord);
  float a = ambience * (1.0 - S.a);
  vec3 C = mix(P.rgb, blendPixelsColor(A.rgb, P.rgb), a);
  vec3 W = BLEND_FUNC(L.rgb, C);
  vec3 X = mix(W, C, L.a);
  float o = opacity * (1.0 - S.a);
  fragColor = vec4(mix(C, X, o), P.a);
}
//= end
#endif
