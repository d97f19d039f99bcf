// Brush engine: the dab painter's instanced draw. Each instance is one dab
// record (std430, 112 bytes, vertex binding 2); the quad corners come from
// binding 0 and the tip texture coordinates from binding 1, read by
// gl_VertexID. Fragment textures 0 to 4 are the brush tips, 5 the canvas (a
// snapshot of the target for the smudge, the clone source for the clone, an
// empty texture for paint); the uniforms are at fragment binding 16.
//
// A dab covers its quad by the alpha of its tip times its opacity (and the
// alpha of its colour). Its colour is the record's when useDabColor is 1,
// else the tip's own (the paint colour or a picked piece of the canvas).

struct BezierDabInstance {
  float opacity;
  float padding0a;
  float padding0b;
  float padding0c;
  vec4 color;
  mat4 transform;
  int tipIndex;
  int padding1;
  float pickOffsetX;
  float pickOffsetY;
};

#define BEZIER_DAB_VERTEX_STAGE(TIP_BINDING)                                 \
  layout(std430, binding = 0) readonly buffer DabCorners {                   \
    vec2 corners[];                                                          \
  };                                                                         \
  layout(std430, binding = TIP_BINDING) readonly buffer DabTipCoordinates {  \
    vec2 tipCoordinates[];                                                   \
  };                                                                         \
  layout(std430, binding = 2) readonly buffer DabInstances {                 \
    BezierDabInstance dabs[];                                                \
  };                                                                         \
  layout(location = 0) out vec2 tipCoord;                                    \
  layout(location = 1) out vec2 canvasCoord;                                 \
  layout(location = 2) flat out vec4 dabColor;                               \
  layout(location = 3) flat out float dabOpacity;                            \
  layout(location = 4) flat out int dabTip;                                  \
  void main() {                                                              \
    BezierDabInstance dab = dabs[gl_InstanceID];                             \
    gl_Position = dab.transform * vec4(corners[gl_VertexID], 0.0, 1.0);     \
    tipCoord = tipCoordinates[gl_VertexID];                                  \
    canvasCoord = vec2(gl_Position.x * 0.5 + 0.5, 0.5 - gl_Position.y * 0.5); \
    dabColor = dab.color;                                                    \
    dabOpacity = dab.opacity;                                                \
    dabTip = dab.tipIndex;                                                   \
  }

#define BEZIER_DAB_FRAGMENT_INPUTS                                           \
  layout(binding = 0) uniform sampler2D tip0;                                \
  layout(binding = 1) uniform sampler2D tip1;                                \
  layout(binding = 2) uniform sampler2D tip2;                                \
  layout(binding = 3) uniform sampler2D tip3;                                \
  layout(binding = 4) uniform sampler2D tip4;                                \
  layout(binding = 5) uniform sampler2D canvas;                              \
  layout(std430, binding = 16) readonly buffer BezierPainterUniforms {       \
    vec2 cloneDelta;                                                         \
    vec2 clonePoint;                                                         \
    float useDabColor;                                                       \
    float flipH;                                                             \
    float flipV;                                                             \
    float padding;                                                           \
  };                                                                         \
  layout(location = 0) in vec2 tipCoord;                                     \
  layout(location = 1) in vec2 canvasCoord;                                  \
  layout(location = 2) flat in vec4 dabColor;                                \
  layout(location = 3) flat in float dabOpacity;                             \
  layout(location = 4) flat in int dabTip;                                   \
  layout(location = 0) out vec4 fragColor;                                   \
  vec4 tipTexel() {                                                          \
    switch (dabTip) {                                                        \
      case 1: return texture(tip1, tipCoord);                                \
      case 2: return texture(tip2, tipCoord);                                \
      case 3: return texture(tip3, tipCoord);                                \
      case 4: return texture(tip4, tipCoord);                                \
      default: return texture(tip0, tipCoord);                               \
    }                                                                        \
  }

// The brush passes' display fragment stages: the absorber at texture 0,
// the working target at 1, laid over it by its alpha.
#define PAINT_FILTER_FRAGMENT_INPUTS                                         \
  layout(binding = 0) uniform sampler2D absorber;                            \
  layout(binding = 1) uniform sampler2D paint;                               \
  layout(location = 0) in vec2 texCoord;                                     \
  layout(location = 0) out vec4 fragColor;                                   \
  vec4 paintOverAbsorber() {                                                 \
    vec4 top = texture(paint, texCoord);                                     \
    vec4 bottom = texture(absorber, texCoord);                               \
    float alpha = top.a + bottom.a * (1.0 - top.a);                          \
    if (alpha <= 0.0) return vec4(bottom.rgb, 0.0);                          \
    return vec4((top.rgb * top.a + bottom.rgb * bottom.a * (1.0 - top.a)) / alpha, alpha); \
  }

// A Smudge step laid into a rectangle by its coverage: texture 0 the colour
// crop (alpha = coverage), texture 1 the smudged alpha (red).
#define SMUDGE_STEP_INPUTS                                                   \
  layout(binding = 0) uniform sampler2D stepColour;                          \
  layout(binding = 1) uniform sampler2D stepAlpha;                           \
  layout(location = 0) in vec2 texCoord;                                     \
  layout(location = 1) in vec2 targetCoord;                                  \
  layout(location = 0) out vec4 fragColor;

//! vertex bezier_painter_vertex_shader
BEZIER_DAB_VERTEX_STAGE(1)

// Paint and smudge. Where the canvas texture has pixels (the smudge's
// snapshot) the dab's colour is carried over the colour under it by the
// dab's coverage; the paint type's empty canvas leaves the colour as it is.
//! fragment bezier_painter_fragment_shader
BEZIER_DAB_FRAGMENT_INPUTS
void main() {
  vec4 tip = tipTexel();
  float coverage = tip.a * dabOpacity * dabColor.a;
  vec3 colour = useDabColor > 0.5 ? dabColor.rgb : tip.rgb;
  vec4 under = texture(canvas, canvasCoord);
  colour = mix(colour, mix(under.rgb, colour, coverage), under.a);
  fragColor = vec4(colour, coverage);
}

//! vertex bezier_cloner_vertex_shader
BEZIER_DAB_VERTEX_STAGE(3)

// The clone source is read at the fragment's position (0 to 1 of the
// target) moved by cloneDelta, then mirrored about clonePoint by flipH and
// flipV: with the source point c and the stroke's start b (cloneDelta is
// c - b) a dab at t reads c + flip * (t - b).
//! fragment bezier_cloner_fragment_shader
BEZIER_DAB_FRAGMENT_INPUTS
void main() {
  vec4 tip = tipTexel();
  float coverage = tip.a * dabOpacity;
  vec2 sourceCoord = clonePoint + (canvasCoord + cloneDelta - clonePoint) * vec2(flipH, flipV);
  vec4 source = texture(canvas, sourceCoord);
  fragColor = vec4(source.rgb, coverage * source.a);
}

// Selection brush: one dab per vertex at clip-space centres (binding 0), the
// diameter in target pixels at binding 1. Dabs up to the device's largest
// point size are point sprites; larger ones are drawn as instanced quads
// (binding 2: half the dab in clip space and the quad switch) with the same
// tip coordinates, (0, 0) at the dab's top-left either way.
//! vertex image_brusher_vertex_shader
layout(std430, binding = 0) readonly buffer ImageBrusherDabs { vec2 dabCentres[]; };
layout(std430, binding = 1) readonly buffer ImageBrusherPointSize { float pointSize; };
layout(std430, binding = 2) readonly buffer ImageBrusherQuad {
  vec2 halfExtent;
  float asQuad;
  float quadPadding;
};
layout(location = 0) out vec2 quadCoord;
layout(location = 1) flat out float fromQuad;
void main() {
  fromQuad = asQuad;
  if (asQuad > 0.5) {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vec2 centre = dabCentres[gl_InstanceID];
    gl_Position = vec4(centre + vec2(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0) * halfExtent, 0.0, 1.0);
    quadCoord = corner;
  } else {
    gl_Position = vec4(dabCentres[gl_VertexID], 0.0, 1.0);
    gl_PointSize = pointSize;
    quadCoord = vec2(0.0);
  }
}

// The dab's coverage is the tip's alpha; only alpha is written.
//! fragment image_brusher_fragment_shader
layout(binding = 0) uniform sampler2D brushTip;
layout(location = 0) in vec2 quadCoord;
layout(location = 1) flat in float fromQuad;
layout(location = 0) out vec4 fragColor;
void main() {
  fragColor = texture(brushTip, fromQuad > 0.5 ? quadCoord : gl_PointCoord);
}

// Object remover display: the removal result's colour (texture 1) with the
// layer's own alpha (texture 0) times the layer's opacity; the outline colour
// (binding 17) is not drawn.
//! fragment noop_filter_fragment_shader
layout(std430, binding = 16) readonly buffer NoopFilterBaseUniforms {
  float layerAlpha;
  float reserved;
  vec2 imageSize;
  vec2 inverseImageSize;
};
layout(std430, binding = 17) readonly buffer NoopFilterUniforms { vec4 outlineColor; };
layout(binding = 0) uniform sampler2D layerTexture;
layout(binding = 1) uniform sampler2D removedTexture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  if (any(lessThan(texCoord, vec2(0.0))) || any(greaterThan(texCoord, vec2(1.0)))) {
    fragColor = vec4(0.0);
    return;
  }
  fragColor = vec4(texture(removedTexture, texCoord).rgb, texture(layerTexture, texCoord).a * layerAlpha);
}

// The brush passes' display: the unit quad placed by the pass's matrix
// (binding 3).
//! vertex paint_filter_vertex_shader
layout(std430, binding = 0) readonly buffer PaintFilterPositions { vec2 positions[]; };
layout(std430, binding = 1) readonly buffer PaintFilterTexCoords { vec2 texCoords[]; };
layout(std430, binding = 3) readonly buffer PaintFilterTransform { mat4 transform; };
layout(location = 0) out vec2 texCoord;
void main() {
  gl_Position = transform * vec4(positions[gl_VertexID], 0.0, 1.0);
  texCoord = texCoords[gl_VertexID];
}

// The working target over the absorber by its alpha, as a commit folds it.
//! fragment paint_filter_fragment_shader
PAINT_FILTER_FRAGMENT_INPUTS
void main() { fragColor = paintOverAbsorber(); }

// The clone keeps the absorber's alpha.
//! fragment clone_filter_fragment_shader
PAINT_FILTER_FRAGMENT_INPUTS
void main() { fragColor = vec4(paintOverAbsorber().rgb, texture(absorber, texCoord).a); }

// Smudge display: the working colour (texture 1) over the absorber's colour
// by the stroke's coverage (its alpha); the alpha is the alpha absorber's
// grey (texture 3) with the smudged alpha of the alpha working target
// (texture 2, red) laid over it by the same coverage, as a commit lays both.
//! fragment smudge_filter_fragment_shader
layout(binding = 0) uniform sampler2D absorber;
layout(binding = 1) uniform sampler2D paint;
layout(binding = 2) uniform sampler2D alphaPaint;
layout(binding = 3) uniform sampler2D alphaAbsorber;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 top = texture(paint, texCoord);
  float alpha = mix(texture(alphaAbsorber, texCoord).r, texture(alphaPaint, texCoord).r, top.a);
  fragColor = vec4(mix(texture(absorber, texCoord).rgb, top.rgb, top.a), alpha);
}

// Retouch display: the committed image (texture 0) with the prepared image
// (texture 3) shown through the mask: the committed mask (texture 2, alpha)
// with the soft stroke in progress (texture 1, alpha) added, or taken away
// while erasing (binding 17). The alpha is the committed image's.
//! fragment retouch_filter_fragment_shader
layout(binding = 0) uniform sampler2D absorber;
layout(binding = 1) uniform sampler2D strokeMask;
layout(binding = 2) uniform sampler2D committedMask;
layout(binding = 3) uniform sampler2D retouched;
layout(std430, binding = 17) readonly buffer RetouchUniforms { float eraseMode; };
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  float committed = texture(committedMask, texCoord).a;
  float stroke = texture(strokeMask, texCoord).a;
  float mask = clamp(eraseMode > 0.5 ? committed - stroke : committed + stroke, 0.0, 1.0);
  vec4 base = texture(absorber, texCoord);
  fragColor = vec4(mix(base.rgb, texture(retouched, texCoord).rgb, mask), base.a);
}

// Into the colour absorber: colour only.
//! fragment smudge_step_colour_fragment_shader
SMUDGE_STEP_INPUTS
void main() {
  vec4 target = vorandelTargetPixel();
  vec4 step = texture(stepColour, texCoord);
  fragColor = vec4(mix(target.rgb, step.rgb, step.a), target.a);
}

// Into the alpha absorber: the grey that stands for the layer alpha.
//! fragment smudge_step_alpha_fragment_shader
SMUDGE_STEP_INPUTS
void main() {
  vec4 target = vorandelTargetPixel();
  float coverage = texture(stepColour, texCoord).a;
  fragColor = vec4(vec3(mix(target.r, texture(stepAlpha, texCoord).r, coverage)), target.a);
}

// Into the base image: colour and layer alpha.
//! fragment smudge_step_base_fragment_shader
SMUDGE_STEP_INPUTS
void main() {
  vec4 target = vorandelTargetPixel();
  vec4 step = texture(stepColour, texCoord);
  fragColor = vec4(mix(target.rgb, step.rgb, step.a), mix(target.a, texture(stepAlpha, texCoord).r, step.a));
}
