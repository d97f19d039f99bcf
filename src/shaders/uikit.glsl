// UI kit: the floating colour picker's field and strip. One quad over the
// target; each fragment is the HSL colour of the mode at its texture
// coordinate (v = 0 at the top), turned into RGB exactly as the CPU's
// oZHSLToRGB does (rounded bytes), so the picker's markers and the image agree.

//! vertex palette_renderer_vertex_shader
layout(std430, binding = 0) readonly buffer PalettePositions { vec2 positions[]; };
layout(std430, binding = 1) readonly buffer PaletteTexCoords { vec2 texCoords[]; };
layout(location = 0) out vec2 texCoord;
void main() {
  gl_Position = vec4(positions[gl_VertexID], 0.0, 1.0);
  texCoord = texCoords[gl_VertexID];
}

//! fragment palette_renderer_fragment_shader
layout(std430, binding = 16) readonly buffer PaletteRendererFSBuffer {
  int option;
  vec4 orginalHSI;
};
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;

// One channel as a byte value, the hue in sixths brought into 0..6 once.
float hueToComponent(float m1, float m2, float hue) {
  if (hue > 6.0) {
    hue -= 6.0;
  } else if (hue < 0.0) {
    hue += 6.0;
  }
  float value = m1;
  if (hue < 1.0) {
    value = m1 + (m2 - m1) * hue;
  } else if (hue < 3.0) {
    value = m2;
  } else if (hue < 4.0) {
    value = m1 + (m2 - m1) * (4.0 - hue);
  }
  return round(value * 255.0);
}

vec3 hslToRgbBytes(vec3 hsl) {
  if (hsl.y == 0.0) return vec3(floor(hsl.z * 255.0));
  float m2 = hsl.z > 0.5 ? hsl.z + hsl.y - hsl.z * hsl.y : hsl.z * (1.0 + hsl.y);
  float m1 = 2.0 * hsl.z - m2;
  float sixths = hsl.x * 6.0;
  return vec3(hueToComponent(m1, m2, sixths + 2.0), hueToComponent(m1, m2, sixths),
              hueToComponent(m1, m2, sixths - 2.0));
}

vec3 modeHSL(vec2 uv) {
  vec3 reference = orginalHSI.xyz;
  switch (option) {
    case 0: return vec3(uv.x, reference.y, reference.z);
    case 1: return vec3(reference.x, uv.x, reference.z);
    case 2: return vec3(reference.x, reference.y, uv.x);
    case 3: return vec3(uv.x, 1.0 - uv.y, reference.z);
    case 4: return vec3(uv.x, reference.y, 1.0 - uv.y);
    default: return vec3(reference.x, uv.y, uv.x);
  }
}

void main() {
  fragColor = vec4(hslToRgbBytes(modeHSL(texCoord)) / 255.0, 1.0);
}
