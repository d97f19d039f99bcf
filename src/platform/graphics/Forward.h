#pragma once

// The graphics layer's classes, for headers that only name them (pointers,
// references, declarations). Include the class's own header to use it.

namespace plat::graphics {

class AttributedString;
class BitmapContext;
struct BitmapOptions;
struct CapInsets;
struct Color;
class Font;
struct FontFace;
class FontRegistry;
class GlyphLine;
class Gradient;
struct GradientStop;
class GraphicsContext;
class Image;
struct ParagraphStyle;
class Path;
struct Rgba8;
class SvgIcon;
struct TextAttributes;
class TextLayout;
struct TextPaint;
struct TextShadow;

}  // namespace plat::graphics
