// Colour-driven selection: the colour-distance marking, the transfers of a
// working selection to the full-resolution mask target, the colour range
// selection and the smart brush's dabs (its edge map is drawn by
// mask_edges.glsl's edge_detector functions). Quads come as
// two std430 arrays (positions at binding 0, texture coordinates at binding
// 1) read by gl_VertexID; a fragment block is at binding 16.
//
// Colour distance is the Euclidean distance of the RGB values (0..1 each),
// so thresholds above 1 still widen a selection up to sqrt(3).

#define SELECT_QUAD_VERTEX_STAGE                                             \
  layout(std430, binding = 0) readonly buffer SelectQuadPositions {           \
    vec2 positions[];                                                        \
  };                                                                         \
  layout(std430, binding = 1) readonly buffer SelectQuadTexCoords {           \
    vec2 texCoords[];                                                        \
  };                                                                         \
  layout(location = 0) out vec2 texCoord;                                    \
  void main() {                                                              \
    gl_Position = vec4(positions[gl_VertexID], 0.0, 1.0);                   \
    texCoord = texCoords[gl_VertexID];                                       \
  }

float colourDistance(vec3 a, vec3 b) { return length(a - b); }

// 1 inside the working selection's edge band (the selection differs within
// one working texel), 0 where the neighbourhood is uniformly in or out.
float selectionBand(sampler2D selection, vec2 uv, bool wide) {
  float centre = texture(selection, uv).a;
  if (!wide) return float(centre > 0.0 && centre < 1.0);
  vec2 texel = 1.0 / vec2(textureSize(selection, 0));
  float low = centre;
  float high = centre;
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      float a = texture(selection, uv + vec2(i, j) * texel).a;
      low = min(low, a);
      high = max(high, a);
    }
  }
  return float(high - low > 0.0);
}

// Red (or blue) 1 marks a pixel within the threshold of any seed colour.
#define COLOR_DIST_FRAGMENT(OUTPUT)                                          \
  layout(binding = 0) uniform sampler2D sourceTexture;                       \
  layout(std430, binding = 16) readonly buffer ColorDistUniforms {            \
    vec4 seedColors[5];                                                      \
    float threshold;                                                         \
    float pad0;                                                              \
    float pad1;                                                              \
    float pad2;                                                              \
  };                                                                         \
  layout(location = 0) in vec2 texCoord;                                     \
  layout(location = 0) out vec4 fragColor;                                   \
  void main() {                                                              \
    vec3 colour = texture(sourceTexture, texCoord).rgb;                      \
    float nearest = colourDistance(colour, seedColors[0].rgb);               \
    for (int i = 1; i < 5; ++i)                                              \
      nearest = min(nearest, colourDistance(colour, seedColors[i].rgb));     \
    float within = float(nearest <= threshold);                              \
    fragColor = OUTPUT;                                                      \
  }

// Away from the working selection's edge its value holds; along the edge
// each full-resolution pixel is tested against the seed colour, so the edge
// follows the image instead of the working grid.
#define MASK_TRANSFER_STEP_FRAGMENT(WIDE)                                    \
  layout(binding = 0) uniform sampler2D fullImage;                           \
  layout(binding = 1) uniform sampler2D selection;                           \
  layout(std430, binding = 16) readonly buffer TransferStepUniforms {         \
    vec4 seedColor;                                                          \
    float threshold;                                                         \
    float texelWidth;                                                        \
    float texelHeight;                                                       \
    float pad0;                                                              \
  };                                                                         \
  layout(location = 0) in vec2 texCoord;                                     \
  layout(location = 0) out vec4 fragColor;                                   \
  void main() {                                                              \
    float kept = step(0.5, texture(selection, texCoord).a);                  \
    if (selectionBand(selection, texCoord, WIDE) > 0.0) {                    \
      vec3 colour = texture(fullImage, texCoord).rgb;                        \
      kept = float(colourDistance(colour, seedColor.rgb) > threshold);       \
    }                                                                        \
    fragColor = vec4(0.0, 0.0, 0.0, kept);                                   \
  }

// The factor the target's alpha is multiplied by inside one dab.
#define SMART_BRUSH_UNIFORMS                                                 \
  layout(binding = 0) uniform sampler2D sourceTexture;                       \
  layout(binding = 1) uniform sampler2D edgeMap;                             \
  layout(binding = 2) uniform sampler2D brushMap;                            \
  layout(std430, binding = 16) readonly buffer SmartBrushUniforms {           \
    vec2 seedPoint;                                                          \
    float threshold;                                                         \
    float inverseThreshold;                                                  \
    vec4 seedColors[5];                                                      \
    float aspect;                                                            \
    float radiusSquared;                                                     \
    float inverseRadiusSquared;                                              \
    float pad0;                                                              \
    vec2 dabSize;                                                            \
    vec2 pad1;                                                               \
  };                                                                         \
  layout(location = 0) out vec4 fragColor;

// Where in the target this fragment lies, its offset from the dab's centre
// in target-width units with y made round on screen, and its footprint.
#define SMART_BRUSH_FOOTPRINT                                                \
  vec2 uv = seedPoint + (gl_PointCoord - 0.5) * dabSize;                     \
  vec2 offset = vec2(uv.x - seedPoint.x, (uv.y - seedPoint.y) / aspect);     \
  float reach = dot(offset, offset) * inverseRadiusSquared;                  \
  if (reach > 1.0) {                                                         \
    fragColor = vec4(1.0);                                                   \
    return;                                                                  \
  }                                                                          \
  float footprint =                                                          \
      texture(brushMap, offset * sqrt(inverseRadiusSquared) * 0.5 + 0.5).a;  \
  vec3 colour = texture(sourceTexture, uv).rgb;                              \
  float nearest = colourDistance(colour, seedColors[0].rgb);                 \
  for (int i = 1; i < 5; ++i)                                                \
    nearest = min(nearest, colourDistance(colour, seedColors[i].rgb));       \
  float relative = nearest * inverseThreshold;

//! vertex color_dist_calc_vertex_shader
SELECT_QUAD_VERTEX_STAGE


//! fragment color_dist_calc_fragment_shader_red
COLOR_DIST_FRAGMENT(vec4(within, 0.0, 0.0, 1.0))

//! fragment color_dist_calc_fragment_shader_blue
COLOR_DIST_FRAGMENT(vec4(0.0, 0.0, within, 1.0))

//! vertex mask_transfer_vertex_shader
SELECT_QUAD_VERTEX_STAGE


//! fragment mask_transfer_fragment_shader
MASK_TRANSFER_STEP_FRAGMENT(true)

// Reads the selection once: the band is where bilinear sampling blends it.
//! fragment mask_transfer_fragment_shader_basic
MASK_TRANSFER_STEP_FRAGMENT(false)

//! vertex mask_transfer_feather_vertex_shader
SELECT_QUAD_VERTEX_STAGE

// Along the edge the kept amount rises smoothly from 0.6 to 1.4 times the
// threshold, so colours near the seed's stay masked and far ones stay kept.
//! fragment mask_transfer_feather_fragment_shader
layout(binding = 0) uniform sampler2D fullImage;
layout(binding = 1) uniform sampler2D selection;
layout(std430, binding = 16) readonly buffer TransferFeatherUniforms {
  vec4 seedColor;
  float threshold;
  float pad0;
  float pad1;
  float pad2;
};
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  float kept = step(0.5, texture(selection, texCoord).a);
  if (selectionBand(selection, texCoord, true) > 0.0) {
    vec3 colour = texture(fullImage, texCoord).rgb;
    float relative = colourDistance(colour, seedColor.rgb) / max(threshold, 1e-4);
    kept = smoothstep(0.6, 1.4, relative);
  }
  fragColor = vec4(0.0, 0.0, 0.0, kept);
}

//! vertex mask_color_range_vertex_shader
SELECT_QUAD_VERTEX_STAGE

// Masks every pixel near the colour under the seed; feathered, the cut
// becomes a ramp from 0.6 to 1.4 times the threshold.
//! fragment mask_color_range_fragment_shader
layout(binding = 0) uniform sampler2D sourceTexture;
layout(std430, binding = 16) readonly buffer ColorRangeUniforms {
  vec2 seedPoint;
  float threshold;
  int feathered;
};
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  vec3 seed = texture(sourceTexture, seedPoint).rgb;
  vec3 colour = texture(sourceTexture, texCoord).rgb;
  float relative = colourDistance(colour, seed) / max(threshold, 1e-4);
  float kept = feathered == 1 ? smoothstep(0.6, 1.4, relative) : float(relative > 1.0);
  fragColor = vec4(1.0, 1.0, 1.0, kept);
}

//! vertex mask_smart_brush_vertex_shader
layout(std430, binding = 0) readonly buffer SmartBrushPosition { vec2 dabCentre; };
layout(std430, binding = 1) readonly buffer SmartBrushPointSize { float pointSize; };
void main() {
  gl_Position = vec4(dabCentre, 0.0, 1.0);
  gl_PointSize = pointSize;
}


// Edges narrow the fall-off past the threshold, so the dab stops at a
// colour border while flat areas take a soft margin.
//! fragment mask_smart_brush_fragment_shader
SMART_BRUSH_UNIFORMS
void main() {
  SMART_BRUSH_FOOTPRINT
  float edge = texture(edgeMap, uv).r;
  float margin = mix(0.3, 0.02, clamp(edge * 4.0, 0.0, 1.0));
  float strength = 1.0 - smoothstep(1.0, 1.0 + margin, relative);
  fragColor = vec4(1.0, 1.0, 1.0, 1.0 - footprint * strength);
}

//! fragment mask_smart_brush_fragment_shader_basic
SMART_BRUSH_UNIFORMS
void main() {
  SMART_BRUSH_FOOTPRINT
  fragColor = vec4(1.0, 1.0, 1.0, 1.0 - footprint * float(relative <= 1.0));
}
