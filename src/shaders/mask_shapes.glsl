// Mask figures: the rectangle and ellipse and the three gradients, each one
// draw of a full-target quad whose texture coordinate is the pixel's layer
// fraction. Every function writes the mask value into alpha (1.0 keeps the
// layer, 0 acts on it) and the same value into the colour channels, so the
// target reads the same in any channel. Quads come as two std430 arrays
// (positions at binding 0, texture coordinates at binding 1) read by
// gl_VertexID; fragment buffer 0 is at binding 16.
//
// The "in" kinds keep the inside of the figure and act on the outside; the
// "out" kinds do the opposite. The gradients keep the side of end point A
// (linear) or the inside of the inner line or ring (bi-linear, radial).

#define MASK_FIGURE_QUAD_INPUTS                                              \
  layout(std430, binding = 0) readonly buffer MaskFigurePositions {         \
    vec2 positions[];                                                       \
  };                                                                        \
  layout(std430, binding = 1) readonly buffer MaskFigureTexCoords {         \
    vec2 texCoords[];                                                       \
  };                                                                        \
  layout(location = 0) out vec2 texCoord;

#define MASK_FIGURE_QUAD_CORNER                                              \
  gl_Position = vec4(positions[gl_VertexID], 0.0, 1.0);                    \
  texCoord = texCoords[gl_VertexID];

#define MASK_FIGURE_QUAD_VERTEX_STAGE                                        \
  MASK_FIGURE_QUAD_INPUTS                                                    \
  void main() { MASK_FIGURE_QUAD_CORNER }

#define MASK_SHAPE_BLOCK                                                     \
  layout(std430, binding = 16) readonly buffer MaskShapeUniforms {           \
    MaskShape shape;                                                        \
  };

// The figure's turn (its sine and cosine) and half extents are the same for
// every pixel: the vertex stage works them out with the same functions and
// hands them on unchanged, so the pixels come out exactly as when each
// fragment worked them out itself, for a fraction of the cost on a software
// rasteriser. The rest of the figure the fragments use comes the same way
// (a fragment reading a storage buffer costs as much again there):
// `shapePlace` holds the centre, the aspect and the hardness, `shapeCorner`
// the corner radius. What the coverage takes from the hardness and the
// corner radius is the same for every pixel too: `shapeRamp` holds the flat
// core of the gradients and the inverse of what is left of the radius beyond
// it, and the feather's width of the solid kinds; `shapeRect` the
// rectangle's shorter half extent and its corner radius there;
// `shapeInverse` the inverse half extents. The ramp and the ellipse multiply
// by these inverses where each pixel would otherwise divide.
#define MASK_SHAPE_UNIFORMS                                                  \
  layout(location = 0) in vec2 texCoord;                                    \
  layout(location = 1) flat in vec4 shapeTerms;                             \
  layout(location = 2) flat in vec4 shapePlace;                             \
  layout(location = 3) flat in float shapeCorner;                           \
  layout(location = 4) flat in vec4 shapeRamp;                              \
  layout(location = 5) flat in vec2 shapeRect;                              \
  layout(location = 6) flat in vec2 shapeInverse;                           \
  layout(location = 0) out vec4 fragColor;                                  \
  MaskShape figure() {                                                      \
    return MaskShape(shapePlace.xy, vec2(0.0), 0.0, shapePlace.z, shapePlace.w, shapeCorner); \
  }

// Half extents below this are taken as this, so a figure of no size is a
// point rather than a division by zero.
const float kMinHalfExtent = 1e-6;

vec4 maskValue(float keep) { return vec4(keep); }

// The pixel in the figure's own axes, in units of the layer's on-screen
// height (x scaled by the aspect), and the figure's half extents there.
// `turn` holds the sine and cosine of the figure's angle.
vec2 shapeLocal(vec2 t, vec2 c, vec2 turn, float aspectRatio) {
  vec2 p = vec2((t.x - c.x) * aspectRatio, t.y - c.y);
  float s = turn.x, k = turn.y;
  return vec2(p.x * k - p.y * s, p.x * s + p.y * k);
}

vec2 shapeHalfExtents(vec2 figureSize, float aspectRatio) {
  return max(abs(figureSize) * vec2(aspectRatio, 1.0) * 0.5, vec2(kMinHalfExtent));
}

// How much of the pixel is inside a hard or feathered outline, from a signed
// distance d (negative inside) and the feather band's width w inside it.
float solidCoverage(float d, float w) {
  if (w <= 0.0) return d <= 0.0 ? 1.0 : 0.0;
  return 1.0 - smoothstep(-w, 0.0, d);
}

// A ramp from a flat core (half the figure at full hardness) to the outline,
// from the normalised depth r (0 at the middle, 1 on the outline); `ramp`
// holds the core and the inverse of 1 less the core (gradientRamp).
float gradientCoverage(float r, vec2 ramp) { return 1.0 - clamp((r - ramp.x) * ramp.y, 0.0, 1.0); }

vec2 gradientRamp(float hardnessValue) {
  float core = clamp(hardnessValue, 0.0, 1.0) * 0.5;
  return vec2(core, 1.0 / (1.0 - core));
}

// The feather band's width of the solid kinds.
float featherWidth(float hardnessValue) { return 1.0 - clamp(hardnessValue, 0.0, 1.0); }

// The rectangle's shorter half extent and its corner radius there.
vec2 rectCorner(vec2 halfExtents, float cornerRadius) {
  float shorter = min(halfExtents.x, halfExtents.y);
  return vec2(shorter, clamp(cornerRadius, 0.0, 1.0) * shorter);
}

// The figure of a shape block.
struct MaskShape {
  vec2 centre;
  vec2 size;
  float angle;
  float aspect;
  float hardness;
  float cornerRadius;
};

// Ellipse: the normalised radius (1 on the outline); `inverse` holds the
// inverse half extents.
float ellipseRadius(vec2 t, MaskShape f, vec4 terms, vec2 inverse) {
  return length(shapeLocal(t, f.centre, terms.xy, f.aspect) * inverse);
}

float ellipseSolid(vec2 t, MaskShape f, vec4 terms, vec2 inverse, vec4 ramp) {
  return solidCoverage(ellipseRadius(t, f, terms, inverse) - 1.0, ramp.z);
}

float ellipseGradient(vec2 t, MaskShape f, vec4 terms, vec2 inverse, vec4 ramp) {
  return gradientCoverage(ellipseRadius(t, f, terms, inverse), ramp.xy);
}

// Rectangle with rounded corners: the signed distance to its outline, in
// units of its shorter half extent; the corner radius is a fraction of it
// (`corner` as rectCorner gives them).
float rectDistance(vec2 t, MaskShape f, vec4 terms, vec2 corner) {
  vec2 h = terms.zw;
  float shorter = corner.x, r = corner.y;
  vec2 q = abs(shapeLocal(t, f.centre, terms.xy, f.aspect)) - h + vec2(r);
  float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
  return d / shorter;
}

float rectSolid(vec2 t, MaskShape f, vec4 terms, vec4 ramp, vec2 corner) {
  return solidCoverage(rectDistance(t, f, terms, corner), ramp.z);
}

float rectGradient(vec2 t, MaskShape f, vec4 terms, vec4 ramp, vec2 corner) {
  return gradientCoverage(1.0 + rectDistance(t, f, terms, corner), ramp.xy);
}

//! vertex mask_ellipse_vertex_shader
MASK_SHAPE_BLOCK
MASK_FIGURE_QUAD_INPUTS
layout(location = 1) flat out vec4 shapeTerms;
layout(location = 2) flat out vec4 shapePlace;
layout(location = 3) flat out float shapeCorner;
layout(location = 4) flat out vec4 shapeRamp;
layout(location = 5) flat out vec2 shapeRect;
layout(location = 6) flat out vec2 shapeInverse;
void main() {
  MASK_FIGURE_QUAD_CORNER
  vec2 halfExtents = shapeHalfExtents(shape.size, shape.aspect);
  shapeTerms = vec4(sin(shape.angle), cos(shape.angle), halfExtents);
  shapePlace = vec4(shape.centre, shape.aspect, shape.hardness);
  shapeCorner = shape.cornerRadius;
  shapeRamp = vec4(gradientRamp(shape.hardness), featherWidth(shape.hardness), 0.0);
  shapeRect = rectCorner(halfExtents, shape.cornerRadius);
  shapeInverse = 1.0 / halfExtents;
}

//! fragment mask_ellipse_solid_in_fragment_shader
MASK_SHAPE_UNIFORMS
void main() { fragColor = maskValue(ellipseSolid(texCoord, figure(), shapeTerms, shapeInverse, shapeRamp)); }

//! fragment mask_ellipse_solid_out_fragment_shader
MASK_SHAPE_UNIFORMS
void main() { fragColor = maskValue(1.0 - ellipseSolid(texCoord, figure(), shapeTerms, shapeInverse, shapeRamp)); }

//! fragment mask_ellipse_gradient_in_fragment_shader
MASK_SHAPE_UNIFORMS
void main() { fragColor = maskValue(ellipseGradient(texCoord, figure(), shapeTerms, shapeInverse, shapeRamp)); }

//! fragment mask_ellipse_gradient_out_fragment_shader
MASK_SHAPE_UNIFORMS
void main() { fragColor = maskValue(1.0 - ellipseGradient(texCoord, figure(), shapeTerms, shapeInverse, shapeRamp)); }

//! fragment mask_rect_solid_in_fragment_shader
MASK_SHAPE_UNIFORMS
void main() { fragColor = maskValue(rectSolid(texCoord, figure(), shapeTerms, shapeRamp, shapeRect)); }

//! fragment mask_rect_solid_out_fragment_shader
MASK_SHAPE_UNIFORMS
void main() { fragColor = maskValue(1.0 - rectSolid(texCoord, figure(), shapeTerms, shapeRamp, shapeRect)); }

//! fragment mask_rect_gradient_in_fragment_shader
MASK_SHAPE_UNIFORMS
void main() { fragColor = maskValue(rectGradient(texCoord, figure(), shapeTerms, shapeRamp, shapeRect)); }

//! fragment mask_rect_gradient_out_fragment_shader
MASK_SHAPE_UNIFORMS
void main() { fragColor = maskValue(1.0 - rectGradient(texCoord, figure(), shapeTerms, shapeRamp, shapeRect)); }

// Where a figure's value is known to be one end of its range, the pass fills
// with it instead of running the figure's function.
//! fragment mask_constant_keep_fragment_shader
layout(location = 0) out vec4 fragColor;
void main() { fragColor = maskValue(1.0); }

//! fragment mask_constant_act_fragment_shader
layout(location = 0) out vec4 fragColor;
void main() { fragColor = maskValue(0.0); }

//! vertex mask_gradient_vertex_shader
MASK_FIGURE_QUAD_VERTEX_STAGE

// The ramp runs from line A (kept) to line B (acted on); both lines are
// perpendicular to A->B in the layer's pixel proportions, so distances are
// taken with x scaled by the aspect.
//! fragment mask_linear_gradient_fragment_shader
layout(std430, binding = 16) readonly buffer LinearGradientUniforms {
  vec2 pointA;
  vec2 pointB;
  vec2 lineA[2];
  vec2 lineB[2];
  float aspect;
};
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
vec2 scaled(vec2 p) { return vec2(p.x * aspect, p.y); }
void main() {
  vec2 along = scaled(lineA[1] - lineA[0]);
  vec2 normal = vec2(-along.y, along.x);
  float span = dot(scaled(pointB - pointA), normal);
  float t = abs(span) > 0.0 ? dot(scaled(texCoord - pointA), normal) / span : 0.0;
  fragColor = maskValue(1.0 - clamp(t, 0.0, 1.0));
}

// Kept up to the inner distance on both sides of the centre line, acted on
// from the outer distance; a linear transition between.
//! fragment mask_bilinear_gradient_fragment_shader
layout(std430, binding = 16) readonly buffer BiLinearGradientUniforms {
  vec2 centre;
  float outerDistance;
  float innerDistance;
  float inverseAspect;
  float angle;
};
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  vec2 p = vec2(texCoord.x, (texCoord.y - 0.5) * inverseAspect + 0.5);
  vec2 axis = vec2(-sin(angle), -cos(angle));
  float d = abs(dot(p - centre, axis));
  float band = outerDistance - innerDistance;
  float keep = band > 0.0 ? 1.0 - clamp((d - innerDistance) / band, 0.0, 1.0) : (d < outerDistance ? 1.0 : 0.0);
  fragColor = maskValue(keep);
}

// Kept inside the inner ring, acted on outside the outer ring; distances in
// units of the layer's height, so the rings are circles in its pixels.
//! fragment mask_radial_gradient_fragment_shader
layout(std430, binding = 16) readonly buffer RadialGradientUniforms {
  vec2 centre;
  float outerRadius;
  float innerRadius;
  float aspect;
};
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;
void main() {
  float d = length(vec2((texCoord.x - centre.x) * aspect, texCoord.y - centre.y));
  float band = outerRadius - innerRadius;
  float keep = band > 0.0 ? 1.0 - clamp((d - innerRadius) / band, 0.0, 1.0) : (d < outerRadius ? 1.0 : 0.0);
  fragColor = maskValue(keep);
}
