// Adjustment layers: one function per kind, pasted by the compositing passes
// into the programs they generate (src/adjust/KPAdjustSnippets reads each
// from its "//= name" line to the next). Nothing here is compiled on its own.
//
// Every function has the signature
//   vec4 name(vec4 pixel, vec4 bottom, sampler2D lookup, int startIndex)
// pixel: the adjustment layer's own sample; bottom: the colour composited so
// far; lookup: the layer's own texture; uniforms.adjustParams[startIndex ..]:
// the kind's values. The compositor provides rgbToYIQ, yiqToRGB, rgbToHSI and
// hsiToRGB; any other helper travels inside its kind's text under a name of
// its own. A lookup table is 256 entries stretched over the whole texture:
// entry j (the answer for j / 255) is read at its centre, (j + 0.5) / 256.

//= adjustPixelCurve
// Brightness, Exposure and Level share this body under their own names.
vec4 adjustPixelCurve(vec4 pixel, vec4 bottom, sampler2D lookup, int startIndex) {
  vec3 at = (clamp(bottom.rgb, 0.0, 1.0) * 255.0 + 0.5) / 256.0;
  return vec4(texture(lookup, vec2(at.r, 0.25)).r, texture(lookup, vec2(at.g, 0.25)).g,
              texture(lookup, vec2(at.b, 0.25)).b, bottom.a);
}

//= adjustPixelBrightness like adjustPixelCurve

//= adjustPixelExposure like adjustPixelCurve

//= adjustPixelLevels like adjustPixelCurve

//= adjustPixelBalance
// The looked-up colour with the luma of the colour below.
vec4 adjustPixelBalance(vec4 pixel, vec4 bottom, sampler2D lookup, int startIndex) {
  vec3 at = (clamp(bottom.rgb, 0.0, 1.0) * 255.0 + 0.5) / 256.0;
  vec3 shifted = vec3(texture(lookup, vec2(at.r, 0.25)).r, texture(lookup, vec2(at.g, 0.25)).g,
                      texture(lookup, vec2(at.b, 0.25)).b);
  vec3 yiq = rgbToYIQ(shifted);
  yiq.x = rgbToYIQ(bottom.rgb).x;
  return vec4(yiqToRGB(yiq), bottom.a);
}

//= adjustPixelLookup
// Slot 1 strength, slot 2 whether the preset is monochrome.
vec4 adjustPixelLookup(vec4 pixel, vec4 bottom, sampler2D lookup, int startIndex) {
  float grey = dot(bottom.rgb, vec3(0.3, 0.59, 0.11));
  vec3 c = mix(bottom.rgb, vec3(grey),
               uniforms.adjustParams[startIndex + 2] * uniforms.adjustParams[startIndex + 1]);
  vec3 at = (clamp(c, 0.0, 1.0) * 255.0 + 0.5) / 256.0;
  return vec4(texture(lookup, vec2(at.r, 0.25)).r, texture(lookup, vec2(at.g, 0.25)).g,
              texture(lookup, vec2(at.b, 0.25)).b, bottom.a);
}

//= adjustPixelColorMap
// Slot 0 shifts the brightness that indexes the ramp.
vec4 adjustPixelColorMap(vec4 pixel, vec4 bottom, sampler2D lookup, int startIndex) {
  float lum = dot(bottom.rgb, vec3(0.3333, 0.3333, 0.3333));
  lum = clamp(lum + uniforms.adjustParams[startIndex], 0.0, 1.0);
  return vec4(texture(lookup, vec2((lum * 255.0 + 0.5) / 256.0, 0.25)).rgb, bottom.a);
}

//= adjustPixelSelective
// The hue dial's hue of a colour: a fraction of the circle, red 0, green 1/3,
// blue 2/3; greys count as red.
float selectiveHueFraction(vec3 c) {
  float high = max(c.r, max(c.g, c.b));
  float range = high - min(c.r, min(c.g, c.b));
  if (range <= 0.0) return 0.0;
  float h = high == c.r ? mod((c.g - c.b) / range, 6.0) : high == c.g ? (c.b - c.r) / range + 2.0
                                                                      : (c.r - c.g) / range + 4.0;
  return h / 6.0;
}
vec3 rotateHSVSelective(vec3 c, float h, float s) {
  float v = 1.0;
  float u = s * cos(h);
  float w = s * sin(h);
  return vec3(dot(vec3(0.299 * v + 0.701 * u + 0.168 * w, 0.587 * v - 0.587 * u + 0.330 * w,
                       0.114 * v - 0.114 * u - 0.497 * w), c),
              dot(vec3(0.299 * v - 0.299 * u - 0.328 * w, 0.587 * v + 0.413 * u + 0.035 * w,
                       0.114 * v - 0.114 * u + 0.292 * w), c),
              dot(vec3(0.299 * v - 0.3 * u + 1.25 * w, 0.587 * v - 0.588 * u - 1.05 * w,
                       0.114 * v + 0.886 * u - 0.203 * w), c));
}
// Table of 512: the changes in the first half, the hue's share in the second.
vec4 adjustPixelSelective(vec4 pixel, vec4 bottom, sampler2D lookup, int startIndex) {
  vec3 hsi = rgbToHSI(bottom.rgb);
  vec3 changes = texture(lookup, vec2(0.5 / 512.0, 0.25)).rgb;
  float column = floor(selectiveHueFraction(clamp(bottom.rgb, 0.0, 1.0)) * 255.0 + 0.5);
  float amount = texture(lookup, vec2((256.0 + column + 0.5) / 512.0, 0.25)).r;
  float sat = changes.r;
  float rot = changes.g;
  float inten = changes.b;
  hsi.z *= mix(1.0, 2.0 * inten, amount * pow(hsi.y, 0.2));
  hsi.y *= mix(1.0, 2.0 * sat, amount);
  vec3 rgb = hsiToRGB(hsi);
  float phi = rot < 0.5 ? 3.14159265 * (0.5 - rot) * 2.0 : -3.14159265 * (rot - 0.5) * 2.0;
  return vec4(rotateHSVSelective(rgb, phi * amount, 1.0), bottom.a);
}

//= adjustPixelSaturation
vec4 adjustPixelSaturation(vec4 pixel, vec4 bottom, sampler2D lookup, int startIndex) {
  float grey = dot(bottom.rgb, vec3(0.3, 0.59, 0.11));
  return vec4(grey + (bottom.rgb - grey) * uniforms.adjustParams[startIndex], bottom.a);
}

//= adjustPixelPosterize
// Only the luma is quantised.
vec4 adjustPixelPosterize(vec4 pixel, vec4 bottom, sampler2D lookup, int startIndex) {
  float stepSize = 1.0 - uniforms.adjustParams[startIndex] + 0.00391;
  vec3 yiq = rgbToYIQ(bottom.rgb);
  yiq.x = floor(yiq.x / stepSize) * stepSize;
  return vec4(yiqToRGB(yiq), bottom.a);
}

//= adjustPixelInvert
vec4 adjustPixelInvert(vec4 pixel, vec4 bottom, sampler2D lookup, int startIndex) {
  vec3 flags = vec3(uniforms.adjustParams[startIndex], uniforms.adjustParams[startIndex + 1],
                    uniforms.adjustParams[startIndex + 2]);
  return vec4(mix(bottom.rgb, 1.0 - bottom.rgb, flags), bottom.a);
}

//= adjustPixelSolidColor
vec4 adjustPixelSolidColor(vec4 pixel, vec4 bottom, sampler2D lookup, int startIndex) {
  return vec4(uniforms.adjustParams[startIndex], uniforms.adjustParams[startIndex + 1],
              uniforms.adjustParams[startIndex + 2], bottom.a);
}

//= adjustPixelThreshold
vec4 adjustPixelThreshold(vec4 pixel, vec4 bottom, sampler2D lookup, int startIndex) {
  float grey = dot(bottom.rgb, vec3(0.3, 0.59, 0.11));
  return vec4(vec3(step(uniforms.adjustParams[startIndex], grey)), bottom.a);
}

//= adjustPixelMixer
// Slot 0 greys the result; slots 1..9 the weights, output channel by output
// channel, each standing for (w - 0.5) * 4.
vec4 adjustPixelMixer(vec4 pixel, vec4 bottom, sampler2D lookup, int startIndex) {
  vec3 c = bottom.rgb;
  vec3 red = (vec3(uniforms.adjustParams[startIndex + 1], uniforms.adjustParams[startIndex + 2],
                   uniforms.adjustParams[startIndex + 3]) - 0.5) * 4.0;
  vec3 green = (vec3(uniforms.adjustParams[startIndex + 4], uniforms.adjustParams[startIndex + 5],
                     uniforms.adjustParams[startIndex + 6]) - 0.5) * 4.0;
  vec3 blue = (vec3(uniforms.adjustParams[startIndex + 7], uniforms.adjustParams[startIndex + 8],
                    uniforms.adjustParams[startIndex + 9]) - 0.5) * 4.0;
  vec3 mixed = vec3(dot(red, c), dot(green, c), dot(blue, c));
  float grey = 0.3333 * (mixed.r + mixed.g + mixed.b);
  return vec4(mix(mixed, vec3(grey), uniforms.adjustParams[startIndex]), bottom.a);
}

//= adjustPixelGrain
// The layer's own red is the noise, its green the pixel's draw against the
// density (slot 1); slot 0 the strength.
vec4 adjustPixelGrain(vec4 pixel, vec4 bottom, sampler2D lookup, int startIndex) {
  float strength = uniforms.adjustParams[startIndex];
  float noisy = step(pixel.g, uniforms.adjustParams[startIndex + 1]);
  return vec4(bottom.rgb + noisy * strength * (1.0 - 2.0 * pixel.r), bottom.a);
}

//= adjustPixelVignette
// The layer's own red is the soft mask; slot 0 the grey the edges go to.
vec4 adjustPixelVignette(vec4 pixel, vec4 bottom, sampler2D lookup, int startIndex) {
  float level = uniforms.adjustParams[startIndex];
  return vec4(mix(bottom.rgb, vec3(level), pixel.r), bottom.a);
}

//= adjustPixelGradientL
// The ramp drawn into the layer image.
vec4 adjustPixelGradientL(vec4 pixel, vec4 bottom, sampler2D lookup, int startIndex) {
  return vec4(pixel.rgb, bottom.a);
}
