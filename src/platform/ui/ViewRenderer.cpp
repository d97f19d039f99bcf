/*
 * Draws a view tree into a bitmap. renderSnapshot sets up a RenderPass and a Target and hands the
 * view to drawSubtree, which places it and draws it through drawLayer, either straight into the
 * context or, for alpha, shadow or a transition, as one composed image by way of drawAsGroup.
 * drawLayer then calls drawSubtree and drawSublayer for the children, so the walk is recursive.
 * Placements with perspective are drawn flat first and then mapped by drawProjected. A frosted
 * view starts a second render from the pass's root that stops at that view, and the blurred result
 * goes down under its background. The stop flag sits in the pass that the Targets of one render
 * share, so nested bitmaps stop together.
 */
#include "platform/ui/ViewRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/gpu/GaussianBlur.h"
#include "platform/graphics/AlphaBlur.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TextureView.h"
#include "platform/ui/View.h"

namespace plat::ui {

namespace {

using graphics::BitmapContext;
using graphics::GraphicsContext;
using graphics::Path;

// One render of a tree: the view it started from and, while it draws a
// frosted view's backdrop, the view it stops at.
struct RenderPass {
  // Also defines the coordinates in which backdrop regions are expressed, and is where a
  // backdrop's render starts again.
  View* root;
  // Null in an ordinary render. When set, it also turns off nested backdrops and the skipping of
  // views outside the clip.
  const View* stopAt = nullptr;
  // Set by drawSubtree on reaching stopAt and not cleared again: after that no further view is
  // drawn, and the borders of its ancestors, which come after their children, are left out too.
  bool stopped = false;
};

// What the drawing functions need besides the context. A copy with another size may be made for a
// flat bitmap, but it must carry on the same pass, or reaching stopAt inside it would not stop the
// outer drawing.
struct Target {
  int pixelWidth;
  int pixelHeight;
  // Pixels per point.
  double scale;
  // Not owned: it points at a local of renderSnapshot or drawnBefore, so a Target must not outlive
  // that call.
  RenderPass* pass;
};

// With placeInSuperview false the view's own transform is ignored and the context is taken to be
// in the view's coordinates already, as for the root of a render.
void drawSubtree(GraphicsContext& context, View& view, const Target& target, bool placeInSuperview);

Path outline(const Rect& rect, double radius) {
  return radius > 0 ? Path::roundedRect(rect, radius) : Path::rect(rect);
}

// A stroke is centred on its path, so the path is inset by half the width to keep the border
// inside the bounds. With width 4 and radius 10 the path lies 2 points in with radius 8, and the
// stroke's outer edge falls on the bounds with radius 10.
void drawBorder(GraphicsContext& context, const View& view) {
  const double width = view.borderWidth();
  if (width <= 0 || view.borderColor().alpha <= 0) return;
  const Rect inner = view.presentationBounds().insetBy(width / 2, width / 2);
  // Bounds smaller than the border's width leave no rectangle to stroke.
  if (inner.width() < 0 || inner.height() < 0) return;
  graphics::GraphicsContext::StateSaver saver(context);
  context.setStrokeColor(view.borderColor());
  context.setLineWidth(width);
  context.stroke(outline(inner, std::max(0.0, view.cornerRadius() - width / 2)));
}

void drawContent(GraphicsContext& context, View& view, const Target& target) {
  // A texture's content is read back only under the clip where that can be.
  if (auto* textured = dynamic_cast<TextureView*>(&view);
      textured && textured->drawShownPart(context, target.scale, view.presentationBounds()))
    return;
  const graphics::Image& content = view.backingStore(target.scale);
  if (content.isEmpty()) return;
  // Image sizes are in pixels, while contentRect works in points: 200 pixels at scale 2 are 100
  // points.
  const Size contentSize{content.pixelWidth() / target.scale, content.pixelHeight() / target.scale};
  context.drawImage(content,
                    ViewRenderer::contentRect(contentSize, view.presentationBounds(), view.contentMode()));
}

// Bilinear sample of premultiplied pixels at pixel-space (x, y); transparent
// outside the image, so projected edges come out smooth.
std::array<double, 4> sampleBilinear(const std::vector<uint8_t>& pixels, int width, int height, double x,
                                     double y) {
  // Pixel centres lie at half coordinates: x = 0.5 gives fx = 0, which is pixel 0 alone. At x =
  // 0.25, fx is -0.25, so x0 is -1 and tx 0.75: the missing pixel -1 adds nothing and the result
  // is 75% of pixel 0.
  const double fx = x - 0.5, fy = y - 0.5;
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  const double tx = fx - x0, ty = fy - y0;
  std::array<double, 4> result{};
  for (int dy = 0; dy <= 1; ++dy) {
    for (int dx = 0; dx <= 1; ++dx) {
      const int px = x0 + dx, py = y0 + dy;
      // The weights are not scaled up to make good the skipped pixels; that is what fades the
      // edge.
      if (px < 0 || py < 0 || px >= width || py >= height) continue;
      const double weight = (dx ? tx : 1 - tx) * (dy ? ty : 1 - ty);
      const uint8_t* p = &pixels[(static_cast<size_t>(py) * width + px) * 4];
      for (int c = 0; c < 4; ++c) result[c] += weight * p[c];
    }
  }
  return result;
}

// `flat` (drawn at the target's scale) shows `flatRect` of some local space;
// `toDevice` maps that space to the target's pixels.
graphics::Image projectImage(const graphics::Image& flat, const Rect& flatRect, const Target& target,
                             const Transform3D& toDevice) {
  // The mapping is run backwards, from each target pixel to the flat image, so stretching leaves
  // no holes. Without an inverse or a bounded area there is nothing to draw, and the empty image
  // tells drawProjected so.
  const auto toFlat = toDevice.inverted();
  const auto area = toDevice.projectRect(flatRect);
  if (flat.isEmpty() || !toFlat || !area) return {};
  const std::vector<uint8_t> source = flat.premultipliedPixels();
  // The result has the full size of the target and starts transparent; the projected area merely
  // limits which pixels are computed.
  std::vector<uint8_t> out(static_cast<size_t>(target.pixelWidth) * target.pixelHeight * 4, 0);
  const int x0 = std::max(0, static_cast<int>(std::floor(area->minX())));
  const int y0 = std::max(0, static_cast<int>(std::floor(area->minY())));
  const int x1 = std::min(target.pixelWidth, static_cast<int>(std::ceil(area->maxX())));
  const int y1 = std::min(target.pixelHeight, static_cast<int>(std::ceil(area->maxY())));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      // The pixel's centre is mapped, to match the half-pixel convention of sampleBilinear.
      const auto local = toFlat->projectPoint({x + 0.5, y + 0.5});
      if (!local) continue;
      const auto color =
          sampleBilinear(source, flat.pixelWidth(), flat.pixelHeight(),
                         (local->x - flatRect.x()) * target.scale, (local->y - flatRect.y()) * target.scale);
      uint8_t* p = &out[(static_cast<size_t>(y) * target.pixelWidth + x) * 4];
      for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(std::clamp(std::lround(color[c]), 0L, 255L));
    }
  }
  return graphics::Image::fromPremultipliedRGBA(target.pixelWidth, target.pixelHeight, out, 0, target.scale)
      .value_or(graphics::Image{});
}

// Perspective cannot go through the 2-D context: the flat look is drawn
// first and then mapped pixel by pixel.
void drawProjected(GraphicsContext& context, const graphics::Image& flat, const Rect& flatRect,
                   const Target& target, const Transform3D& placement) {
  // Applied from left to right: the view's or layer's space to the context's, then to the target's
  // points, then to its pixels.
  const Transform3D toDevice = placement.concatenating(Transform3D::fromAffine(context.ctm()))
                                   .concatenating(Transform3D::scaling(target.scale, target.scale));
  const graphics::Image projected = projectImage(flat, flatRect, target, toDevice);
  if (projected.isEmpty()) return;
  graphics::GraphicsContext::StateSaver saver(context);
  // The projected image already includes the context's transform, so that is cancelled here;
  // otherwise it would apply twice.
  context.concatCTM(context.ctm().inverted());
  context.drawImage(projected, {0, 0, target.pixelWidth / target.scale, target.pixelHeight / target.scale});
}

// The sprite's image with its colour multiplied by the tint (alpha aside).
graphics::Image tinted(const graphics::Image& image, const graphics::Color& tint) {
  // A factor of 1 or more leaves a channel as it is, so this saves the copy. Lower factors darken:
  // red 200 with tint 0.5 becomes 100. The tint's alpha is applied by drawLayerContents through
  // setAlpha.
  if (tint.red >= 1 && tint.green >= 1 && tint.blue >= 1) return image;
  graphics::Image copy = image;
  auto pixels = copy.mutablePixels();
  const double factors[3] = {tint.red, tint.green, tint.blue};
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
    for (size_t c = 0; c < 3; ++c) {
      pixels[i + c] = static_cast<uint8_t>(std::lround(pixels[i + c] * std::clamp(factors[c], 0.0, 1.0)));
    }
  }
  return copy;
}

// Declared ahead because it and drawLayerContents call each other down the layer tree.
void drawSublayer(GraphicsContext& context, const Layer& layer, double parentOpacity, const Target& target);

// The layer in its own coordinates: background, images, sublayers.
void drawLayerContents(GraphicsContext& context, const Layer& layer, double opacity, const Target& target) {
  // Opacity is multiplied into each thing drawn instead of being applied to a finished group, so
  // overlapping parts of a fading layer show through one another. A background of alpha 0.8 in a
  // layer of total opacity 0.5 is filled with alpha 0.4.
  if (auto background = layer.backgroundColor(); background && background->alpha > 0) {
    context.setFillColor(background->withAlpha(background->alpha * opacity));
    context.fill(outline(layer.bounds(), layer.cornerRadius()));
  }
  for (const LayerSprite& sprite : layer.sprites()) {
    graphics::GraphicsContext::StateSaver saver(context);
    context.concatCTM(sprite.transform);
    context.setAlpha(opacity * sprite.alpha * sprite.tint.alpha);
    context.drawImage(tinted(*sprite.image, sprite.tint), sprite.rect);
  }
  // Walks a copy of the list, so the loop stays valid should the layer's own list change
  // meanwhile.
  for (const auto& sublayer : std::vector(layer.sublayers()))
    drawSublayer(context, *sublayer, opacity, target);
}

void drawSublayer(GraphicsContext& context, const Layer& layer, double parentOpacity, const Target& target) {
  // The product runs down the tree: a layer of 0.5 under a parent of 0.5 draws at 0.25. Once it
  // reaches zero the whole branch is skipped.
  const double opacity = parentOpacity * layer.presentationOpacity();
  if (layer.isHidden() || opacity <= 0) return;
  const Transform3D placement = layer.presentationTransformToSuperlayer();
  if (!placement.isAffine()) {
    // The drawn extent is used rather than the bounds, so that the flat bitmap has room for what
    // the layer draws outside them.
    const Rect extent = layer.drawnExtent();
    const Target flatTarget{static_cast<int>(std::ceil(extent.width() * target.scale)),
                            static_cast<int>(std::ceil(extent.height() * target.scale)), target.scale,
                            target.pass};
    auto flat = BitmapContext::create(flatTarget.pixelWidth, flatTarget.pixelHeight, {.scale = target.scale});
    if (!flat) return;
    flat->translateBy(-extent.x(), -extent.y());
    // Opacity goes in here and not again in drawProjected, which lays the image down as it is.
    drawLayerContents(*flat, layer, opacity, flatTarget);
    drawProjected(context, flat->makeImage(), extent, target, placement);
    return;
  }
  graphics::GraphicsContext::StateSaver saver(context);
  context.concatCTM(placement.affine());
  drawLayerContents(context, layer, opacity, target);
}

graphics::Image blurred(const graphics::Image& image, double sigmaPixels) {
  std::vector<uint8_t> pixels = image.premultipliedPixels();
  if (pixels.empty()) return {};
  // The matrix wraps the vector's memory without copying, so the blur writes into `pixels` and the
  // vector must stay alive and unresized until the image is made. Rows are taken as tightly
  // packed, four bytes a pixel.
  cv::Mat plane(image.pixelHeight(), image.pixelWidth(), CV_8UC4, pixels.data());
  // A kernel size of zero makes OpenCV derive it from sigma. Replicating the border keeps the
  // edges from fading towards transparent. Blurring premultiplied values keeps the colour of
  // transparent pixels from bleeding in.
  cv::GaussianBlur(plane, plane, cv::Size(0, 0), sigmaPixels, sigmaPixels, cv::BORDER_REPLICATE);
  return graphics::Image::fromPremultipliedRGBA(image.pixelWidth(), image.pixelHeight(), pixels, 0,
                                                image.scale())
      .value_or(graphics::Image{});
}

// What the render drew before reaching `view`, over the backdrop's region.
graphics::Image drawnBefore(View& view, const ViewRenderer::Backdrop& backdrop, const Target& target) {
  // A pass of its own: its stopped flag ends this inner render and leaves the outer one running.
  RenderPass upToView{target.pass->root, &view};
  // The region already lies on whole pixels, so rounding just removes floating-point error;
  // rounding up could add a stray column or row.
  const Target region{static_cast<int>(std::lround(backdrop.region.width() * target.scale)),
                      static_cast<int>(std::lround(backdrop.region.height() * target.scale)), target.scale,
                      &upToView};
  auto context = BitmapContext::create(region.pixelWidth, region.pixelHeight, {.scale = target.scale});
  if (!context) return {};
  context->translateBy(-backdrop.region.x(), -backdrop.region.y());
  drawSubtree(*context, *upToView.root, region, false);
  return context->makeImage();
}

// The part of the backdrop's region that can blur into what the context's
// clip shows: the clip in the root's points widened by the blur's reach, on
// the region's whole pixels; empty when none of it shows.
Rect backdropUnderClip(const GraphicsContext& context, const ViewRenderer::Backdrop& backdrop, double scale) {
  // The clip box is in the view's coordinates, since the context is; toRoot brings it into the
  // space of the region.
  const Rect clip = backdrop.toRoot.applyToRect(context.clipBoundingBox());
  const Rect& region = backdrop.region;
  // The blur's kernel reaches three sigmas on 8-bit pixels: four and two
  // pixels spare.
  const double reach = std::ceil(4 * backdrop.sigmaPixels) + 2;
  const double width = std::round(region.width() * scale), height = std::round(region.height() * scale);
  // With scale 2 and sigma 5 pixels the reach is 22. For a region from x = 10 to 110 and a clip
  // from 60 to 70, x0 is 100 - 22 = 78 and x1 is 120 + 22 = 142, which gives x = 49 and a width of
  // 32 points.
  const double x0 = std::clamp(std::floor((clip.minX() - region.x()) * scale - reach), 0.0, width);
  const double y0 = std::clamp(std::floor((clip.minY() - region.y()) * scale - reach), 0.0, height);
  // The lower limit is x0, so a clip that misses the region gives width zero, never a negative
  // one; drawBackdrop then draws nothing.
  const double x1 = std::clamp(std::ceil((clip.maxX() - region.x()) * scale + reach), x0, width);
  const double y1 = std::clamp(std::ceil((clip.maxY() - region.y()) * scale + reach), y0, height);
  return {region.x() + x0 / scale, region.y() + y0 / scale, (x1 - x0) / scale, (y1 - y0) / scale};
}

void drawBackdrop(GraphicsContext& context, View& view, const Path& shape, const Target& target) {
  // Backdrops are not drawn within backdrops (each would redraw the tree).
  if (target.pass->stopAt || view.backdropBlurSigma() <= 0) return;
  auto backdrop = ViewRenderer::backdropOf(view, *target.pass->root, target.scale);
  if (!backdrop) return;
  // Narrowed before the second render, whose bitmap takes its size from this region.
  backdrop->region = backdropUnderClip(context, *backdrop, target.scale);
  if (backdrop->region.isEmpty()) return;
  const graphics::Image image = blurred(drawnBefore(view, *backdrop, target), backdrop->sigmaPixels);
  if (image.isEmpty()) return;
  graphics::GraphicsContext::StateSaver saver(context);
  // The clip comes before the change of transform, because the shape is in the view's coordinates
  // and the image's region in the root's.
  context.beginPath();
  context.addPath(shape);
  context.clip();
  // From here on the context is in the root's coordinates.
  context.concatCTM(backdrop->toRoot.inverted());
  context.setAlpha(backdrop->opacity);
  context.drawImage(image, backdrop->region);
}

// Backdrop, background, content, subviews and layers, and border, in the
// view's own coordinates; a backdrop's render stops at its frosted view.
void drawLayer(GraphicsContext& context, View& view, const Target& target) {
  const Path shape = outline(view.presentationBounds(), view.cornerRadius());
  // Goes first, so that a translucent background tints the blurred backdrop instead of hiding
  // under it.
  drawBackdrop(context, view, shape, target);
  if (auto background = view.presentationBackgroundColor(); background && background->alpha > 0) {
    context.setFillColor(*background);
    context.fill(shape);
  }
  {
    graphics::GraphicsContext::StateSaver saver(context);
    // The clip covers content and children. The saver's scope ends before the border, which is
    // therefore drawn over them and unclipped.
    if (view.clipsToBounds()) {
      context.beginPath();
      context.addPath(shape);
      context.clip();
    }
    drawContent(context, view, target);
    for (const auto& child : std::vector(view.layerChildren())) {
      // A child may have been, or contained, the view this render stops at; its later siblings lie
      // above that view and do not belong in its backdrop.
      if (target.pass->stopped) break;
      if (child.view) {
        drawSubtree(context, *child.view, target, true);
      } else {
        // Starts from 1 because the view's own alpha is applied to the whole look in drawAsGroup.
        drawSublayer(context, *child.layer, 1, target);
      }
    }
  }
  if (!target.pass->stopped) drawBorder(context, view);
}

bool castsShadow(const View& view) {
  return view.shadowOpacity() > 0 && view.shadowColor().alpha > 0;
}

// A box of whole pixels of the target, [x0, x1) by [y0, y1).
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  static PixelBox enclosing(const Rect& r, double scale) {
    // Rounds outwards, so at scale 2 the span 1.2 to 3.3 becomes pixels 2 to 7. The limit keeps
    // the conversion to int defined for huge values and leaves room for later shifts and margins.
    const auto lo = [&](double v) { return static_cast<int>(std::clamp(std::floor(v * scale), -1e9, 1e9)); };
    const auto hi = [&](double v) { return static_cast<int>(std::clamp(std::ceil(v * scale), -1e9, 1e9)); };
    return {lo(r.minX()), lo(r.minY()), hi(r.maxX()), hi(r.maxY())};
  }
  static PixelBox whole(const Target& target) { return {0, 0, target.pixelWidth, target.pixelHeight}; }
  // Boxes that do not meet intersect to one with x1 below x0; counting that as zero lets
  // intersected do without a special case.
  int width() const { return std::max(0, x1 - x0); }
  int height() const { return std::max(0, y1 - y0); }
  bool isEmpty() const { return width() == 0 || height() == 0; }
  PixelBox expanded(int by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
  PixelBox shifted(int dx, int dy) const { return {x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }
  PixelBox intersected(const PixelBox& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  PixelBox united(const PixelBox& o) const {
    // An empty box may hold crossed or far-off corners, which must not stretch the union.
    if (isEmpty()) return o;
    if (o.isEmpty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  // In the target's points.
  Rect rect(double scale) const { return {x0 / scale, y0 / scale, width() / scale, height() / scale}; }
};

// The view's shadow as the target draws it: its offset and how far its blur
// reaches, in whole pixels.
struct ShadowReach {
  // A margin of 0 stands for no shadow, and cast and casters test for it; a view that casts one
  // gets the spare pixels on top of the blur's margin.
  int dx = 0, dy = 0, margin = 0;

  static ShadowReach of(const View& view, double scale) {
    if (!castsShadow(view)) return {};
    const Size offset = view.shadowOffset();
    // The blur's own reach, the drawing's rounding, and the offset's fraction.
    return {static_cast<int>(std::lround(offset.width * scale)),
            static_cast<int>(std::lround(offset.height * scale)),
            graphics::blurMargin(view.shadowRadius() * scale / 2) + 3};
  }
  // `box` with the shadow it casts.
  PixelBox cast(const PixelBox& box) const {
    // With dx 4 and margin 5 a box from 10 to 20 casts into 9 to 29, and the union with the box
    // itself is the same.
    if (margin == 0) return box;
    return box.united(box.shifted(dx, dy).expanded(margin));
  }
  // The part of the group that can cast a shadow into `box`.
  PixelBox casters(const PixelBox& box) const {
    // The reverse of cast: for a target from 0 to 100 with dx 4 and margin 5, pixels from -9 to
    // 101 matter, so a view just outside the target can still throw its shadow in.
    if (margin == 0) return box;
    return box.united(box.shifted(-dx, -dy).expanded(margin));
  }
};

std::optional<Rect> unitedExtent(std::optional<Rect> a, const std::optional<Rect>& b) {
  // Nothing means unbounded, not empty, so one unbounded part makes the whole unbounded.
  if (!a || !b) return std::nullopt;
  return a->united(*b);
}

// Where the view and its subtree can draw, in the points of the context whose
// transform is `toBase`, shadows included; nothing when some part of it
// cannot be bounded (a projection).
std::optional<Rect> drawnExtent(View& view, const AffineTransform& toBase, const Target& target);

// The view's own drawing and its subviews' and layers', in its coordinates
// mapped by `toBase`.
std::optional<Rect> drawnExtentWithin(View& view, const AffineTransform& toBase, const Target& target) {
  const Rect bounds = view.presentationBounds();
  // The bounds cover backdrop, background and border, which all stay inside them. The view's own
  // shadow is left to drawnExtent.
  Rect local = bounds;
  const ContentMode mode = view.contentMode();
  // The other modes can place content beyond the bounds, for instance a centred image larger than
  // the view.
  if (!view.clipsToBounds() && mode != ContentMode::ScaleToFill && mode != ContentMode::Redraw) {
    const graphics::Image& content = view.backingStore(target.scale);
    if (!content.isEmpty()) {
      local = local.united(ViewRenderer::contentRect(
          {content.pixelWidth() / target.scale, content.pixelHeight() / target.scale}, bounds, mode));
    }
  }
  std::optional<Rect> extent = toBase.applyToRect(local);
  // Children of a clipping view cannot show outside its bounds, so they need no visit.
  if (view.clipsToBounds()) return extent;
  for (const auto& child : view.layerChildren()) {
    if (child.view) {
      if (child.view->isHidden()) continue;
      if (!child.view->presentationLayerTransformToSuperview().isAffine()) return std::nullopt;
      const AffineTransform placement = child.view->presentationTransformToSuperview();
      // The child's points go to its parent's first and then to the base.
      extent = unitedExtent(extent, drawnExtent(*child.view, placement.concatenating(toBase), target));
    } else {
      const auto projected =
          child.layer->presentationTransformToSuperlayer().projectRect(child.layer->drawnExtent());
      if (!projected) return std::nullopt;
      extent = unitedExtent(extent, toBase.applyToRect(*projected));
    }
    if (!extent) return std::nullopt;
  }
  return extent;
}

std::optional<Rect> drawnExtent(View& view, const AffineTransform& toBase, const Target& target) {
  const auto extent = drawnExtentWithin(view, toBase, target);
  const ShadowReach shadow = ShadowReach::of(view, target.scale);
  if (!extent || shadow.margin == 0) return extent;
  // The shadow is added in the target's pixels, after the transform, because drawAsGroup also
  // casts it from the finished bitmap: turning a view does not turn its shadow's offset.
  return shadow.cast(PixelBox::enclosing(*extent, target.scale)).rect(target.scale);
}

// The target's pixels a group draws into scratch bitmaps: its extent, within
// the target or casting a shadow into it.
PixelBox groupBox(View& view, const GraphicsContext& context, const Target& target) {
  const PixelBox whole = PixelBox::whole(target);
  const ShadowReach shadow = ShadowReach::of(view, target.scale);
  // Wider than the target when there is a shadow, so that casters beyond the edge are drawn as
  // well.
  const PixelBox reach = shadow.casters(whole);
  const auto extent = drawnExtentWithin(view, context.ctm(), target);
  if (!extent) return reach;
  // For a target 100 pixels wide, no shadow and an extent from 90.4 to 130 at scale 1, the box is
  // 90 to 130, then 89 to 131, then cut to 89 to 100.
  return PixelBox::enclosing(*extent, target.scale).expanded(1).intersected(reach);
}

// Draws into a scratch bitmap of `box` under the context's current transform.
graphics::Image drawInScratch(const GraphicsContext& context, const Target& target, const PixelBox& box,
                              const std::function<void(GraphicsContext&)>& draw) {
  auto scratch = BitmapContext::create(box.width(), box.height(), {.scale = target.scale});
  if (!scratch) return {};
  // The shift is in the target's points, so it precedes the view's transform. As the box lies on
  // whole pixels, the scratch pixels match the target's one to one. The context's clip is not
  // carried over; it takes effect when the group is drawn back.
  scratch->translateBy(-box.x0 / target.scale, -box.y0 / target.scale);
  scratch->concatCTM(context.ctm());
  draw(*scratch);
  return scratch->makeImage();
}

// Premultiplied mix of two images of one size: before * (1 - t) + after * t.
graphics::Image dissolve(const graphics::Image& before, const graphics::Image& after, double t) {
  // Images of different sizes cannot be mixed byte by byte, so the new look is shown alone.
  // Otherwise 200 fading to 100 at t = 0.25 gives 175, alpha included.
  if (before.isEmpty() || before.pixelWidth() != after.pixelWidth() ||
      before.pixelHeight() != after.pixelHeight()) {
    return after;
  }
  const std::vector<uint8_t> a = before.premultipliedPixels();
  std::vector<uint8_t> mixed = after.premultipliedPixels();
  for (size_t i = 0; i < mixed.size(); ++i) {
    mixed[i] = static_cast<uint8_t>(std::lround(a[i] * (1 - t) + mixed[i] * t));
  }
  return graphics::Image::fromPremultipliedRGBA(after.pixelWidth(), after.pixelHeight(), mixed, 0,
                                                after.scale())
      .value_or(after);
}

// The view's look for this frame over `box`: its layer, or the transition
// between its old look and its layer.
graphics::Image groupImage(const GraphicsContext& context, View& view, const Target& target,
                           const PixelBox& box) {
  auto drawNow = [&](GraphicsContext& c) { drawLayer(c, view, target); };
  const auto& transition = view.presentationTransition();
  if (!transition) return drawInScratch(context, target, box, drawNow);
  const Rect bounds = view.presentationBounds();
  // The old image is stretched to the view's present bounds, which may differ from those it was
  // taken at.
  auto drawBefore = [&](GraphicsContext& c) { c.drawImage(transition->before, bounds); };
  const double t = std::clamp(transition->progress, 0.0, 1.0);
  if (transition->kind == ViewTransition::CrossDissolve) {
    return dissolve(drawInScratch(context, target, box, drawBefore),
                    drawInScratch(context, target, box, drawNow), t);
  }
  // Flips: the old look narrows to nothing, then the new one widens from it.
  const bool firstHalf = t < 0.5;
  // The width follows the cosine: 1 at t = 0, about 0.71 at 0.25, nearly 0 at 0.5 and back to 1 at
  // the end. The floor of 0.001 keeps the transform invertible, which nested groups and
  // projections rely on. Every kind but CrossDissolve takes this path.
  const double width = std::max(std::abs(std::cos(std::numbers::pi * t)), 1e-3);
  return drawInScratch(context, target, box, [&](GraphicsContext& c) {
    // Moves the bounds' centre to the origin and back, so that the look narrows about its middle
    // and not its left edge.
    c.translateBy(bounds.midX(), bounds.midY());
    c.scaleBy(width, 1);
    c.translateBy(-bounds.midX(), -bounds.midY());
    if (firstHalf) {
      drawBefore(c);
    } else {
      drawNow(c);
    }
  });
}

// Puts the view's look down once with its alpha and shadow.
void drawAsGroup(GraphicsContext& context, View& view, const Target& target) {
  // The look is composed at full strength and faded once, so overlapping subviews do not show
  // through each other as they would if each were faded.
  PixelBox box = groupBox(view, context, target);
  if (box.isEmpty()) return;
  graphics::Image group = groupImage(context, view, target, box);
  if (group.isEmpty()) return;
  if (castsShadow(view)) {
    // The shadow is part of the group: the view's alpha fades both together.
    const PixelBox shadowBox =
        ShadowReach::of(view, target.scale).cast(box).intersected(PixelBox::whole(target));
    if (shadowBox.isEmpty()) return;
    auto shadowed = BitmapContext::create(shadowBox.width(), shadowBox.height(), {.scale = target.scale});
    if (!shadowed) return;
    const Size offset = view.shadowOffset();
    // Set before the group is drawn, since the shadow comes from that draw. Offset and radius are
    // given in pixels, unlike the rectangles, which are in points.
    shadowed->setShadow({offset.width * target.scale, offset.height * target.scale},
                        view.shadowRadius() * target.scale,
                        view.shadowColor().withAlpha(view.shadowColor().alpha * view.shadowOpacity()));
    // The group keeps its place relative to the larger box: with box.x0 at 10 and shadowBox.x0 at
    // 4 it starts 6 pixels in.
    shadowed->drawImage(group, box.shifted(-shadowBox.x0, -shadowBox.y0).rect(target.scale));
    group = shadowed->makeImage();
    // The final draw is placed by `box`, so it must change together with the image.
    box = shadowBox;
  }
  graphics::GraphicsContext::StateSaver saver(context);
  // The context's transform was applied in the scratch bitmap already, so the group is put down in
  // the target's plain points.
  context.concatCTM(context.ctm().inverted());
  context.setAlpha(view.presentationAlpha());
  context.drawImage(group, box.rect(target.scale));
}

// The view and its subtree over its bounds, flat, within the same render.
graphics::Image flatSnapshot(View& view, const Target& target) {
  const Rect bounds = view.presentationBounds();
  const Target flat{static_cast<int>(std::ceil(bounds.width() * target.scale)),
                    static_cast<int>(std::ceil(bounds.height() * target.scale)), target.scale, target.pass};
  auto context = BitmapContext::create(flat.pixelWidth, flat.pixelHeight, {.scale = target.scale});
  if (!context) return {};
  context->translateBy(-bounds.x(), -bounds.y());
  // Mask, alpha, shadow and transition are handled in this inner call, so the caller maps the
  // finished look and applies none of them again.
  drawSubtree(*context, view, flat, false);
  return context->makeImage();
}

// Whether nothing of the view can show within the context's clip. Only views
// whose extent is cheap are asked: those that clip to their bounds, whose
// subtree is then skipped with them, and those without subviews or layers.
// A backdrop's render draws everything, so that it stops at its view.
bool liesOutsideClip(const GraphicsContext& context, View& view, const Target& target) {
  if (target.pass->stopAt) return false;
  if (!view.clipsToBounds() && !view.layerChildren().empty()) return false;
  // Needs the view's placement already in the context, as drawSubtree arranges, since the extent
  // is measured through this transform.
  const AffineTransform toBase = context.ctm();
  const auto extent = drawnExtent(view, toBase, target);
  // An extent that cannot be bounded counts as possibly visible.
  if (!extent) return false;
  const PixelBox visible = PixelBox::enclosing(toBase.applyToRect(context.clipBoundingBox()), target.scale)
                               .intersected(PixelBox::whole(target));
  // The spare pixel errs towards drawing: a view that just touches the clip is kept.
  return PixelBox::enclosing(*extent, target.scale).expanded(1).intersected(visible).isEmpty();
}

// Draws one view with its subtree, or nothing. Placement comes first, then the clip test and the
// mask, both in the view's coordinates, and last the choice between a group and direct drawing.
void drawSubtree(GraphicsContext& context, View& view, const Target& target, bool placeInSuperview) {
  // Tested before hidden and alpha, so that the render stops here even if the view itself would
  // not be drawn.
  if (target.pass->stopAt == &view) target.pass->stopped = true;
  if (target.pass->stopped || view.isHidden() || view.presentationAlpha() <= 0) return;
  if (placeInSuperview) {
    const Transform3D placement = view.presentationLayerTransformToSuperview();
    if (!placement.isAffine()) {
      drawProjected(context, flatSnapshot(view, target), view.presentationBounds(), target, placement);
      return;
    }
  }
  graphics::GraphicsContext::StateSaver saver(context);
  if (placeInSuperview) context.concatCTM(view.presentationTransformToSuperview());
  if (liesOutsideClip(context, view, target)) return;
  if (const auto& mask = view.maskPath()) {
    // Set on the outer context, so it cuts the finished group, the shadow included.
    context.beginPath();
    context.addPath(*mask);
    context.clip(view.maskFillRule());
  }
  // Direct drawing spares the scratch bitmaps, but it applies neither alpha, shadow nor
  // transition, so any of these needs the group.
  if (view.presentationAlpha() < 1 || castsShadow(view) || view.presentationTransition()) {
    drawAsGroup(context, view, target);
  } else {
    drawLayer(context, view, target);
  }
}

}  // namespace

graphics::Image ViewRenderer::renderSnapshot(View& view, double scale) {
  // Layout runs before the bounds are read, because it may change them.
  view.layoutIfNeeded();
  return renderSnapshot(view, scale, view.bounds());
}

graphics::Image ViewRenderer::renderSnapshot(View& view, double scale, const Rect& region) {
  view.layoutIfNeeded();
  RenderPass pass{&view};
  // Rounded up so that a part pixel is kept: 10.3 points at scale 2 give 21 pixels.
  const Target target{static_cast<int>(std::ceil(region.width() * scale)),
                      static_cast<int>(std::ceil(region.height() * scale)), scale, &pass};
  if (target.pixelWidth <= 0 || target.pixelHeight <= 0) return {};
  auto context = BitmapContext::create(target.pixelWidth, target.pixelHeight, {.scale = scale});
  if (!context) return {};
  // The region is in the view's own coordinates; its corner moves to the bitmap's origin.
  context->translateBy(-region.x(), -region.y());
  drawSubtree(*context, view, target, false);
  return context->makeImage();
}

std::optional<ViewRenderer::Backdrop> ViewRenderer::backdropOf(const View& view, const View& root,
                                                               double scale) {
  const double sigma = view.backdropBlurSigma();
  // Written as negated comparisons so that NaN is turned away as well.
  if (!(sigma > 0) || !(scale > 0)) return std::nullopt;
  Transform3D toRoot;
  const View* step = &view;
  // Walks up the superviews, adding each transform after those below it. If the walk runs out
  // before meeting `root`, the view is not in that tree and there is no backdrop.
  for (; step && step != &root; step = step->superview().get()) {
    toRoot = toRoot.concatenating(step->presentationLayerTransformToSuperview());
  }
  if (!step || !toRoot.isAffine()) return std::nullopt;
  const auto covered = toRoot.projectRect(view.presentationBounds());
  if (!covered) return std::nullopt;
  // In points here, as sigma is: pixels this far outside the view still blur into it.
  const double reach = std::ceil(3 * sigma);
  const Rect rootBounds = root.presentationBounds();
  // On whole pixels of the render, so that both renderers sample alike.
  const double x0 = std::floor(std::max(covered->minX() - reach, rootBounds.minX()) * scale) / scale;
  // At scale 2 with sigma 4 the reach is 12: an edge at 20.3 moves to 8.3, which is pixel 16.6,
  // rounded down to 16 and so 8.0 points. The root's bounds limit it first, since nothing beyond
  // them is sampled.
  const double y0 = std::floor(std::max(covered->minY() - reach, rootBounds.minY()) * scale) / scale;
  const double x1 = std::ceil(std::min(covered->maxX() + reach, rootBounds.maxX()) * scale) / scale;
  const double y1 = std::ceil(std::min(covered->maxY() + reach, rootBounds.maxY()) * scale) / scale;
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  // Sigma is turned into pixels and capped at the GPU blur's maximum, so a large blur is no
  // stronger here than that limit.
  return Backdrop{{x0, y0, x1 - x0, y1 - y0},
                  toRoot.affine(),
                  std::min(sigma * scale, static_cast<double>(gpu::GaussianBlur::kMaxSigma)),
                  std::clamp(view.backdropOpacity(), 0.0, 1.0)};
}

Rect ViewRenderer::contentRect(Size content, const Rect& bounds, ContentMode mode) {
  // Negative when the content is larger than the bounds. In 100 points, centred content of 60
  // starts at 20 and content of 140 at -20, overhanging both sides evenly.
  const double spareX = bounds.width() - content.width;
  const double spareY = bounds.height() - content.height;
  auto placed = [&](double fx, double fy) {
    return Rect{bounds.x() + spareX * fx, bounds.y() + spareY * fy, content.width, content.height};
  };
  switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
      return bounds;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      // Guards the divisions below against empty content.
      if (content.width <= 0 || content.height <= 0) return bounds;
      const double sx = bounds.width() / content.width;
      const double sy = bounds.height() / content.height;
      // The smaller factor shows everything, the larger leaves no gap. For 100 by 50 content in 50
      // by 50 bounds the factors are 0.5 and 1: fit gives 50 by 25 starting 12.5 down, fill gives
      // 100 by 50 starting at -25.
      const double factor = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      const Size fitted{content.width * factor, content.height * factor};
      return {bounds.midX() - fitted.width / 2, bounds.midY() - fitted.height / 2, fitted.width,
              fitted.height};
    }
    case ContentMode::Center:
      return placed(0.5, 0.5);
    case ContentMode::Top:
      return placed(0.5, 0);
    case ContentMode::Bottom:
      return placed(0.5, 1);
    case ContentMode::Left:
      return placed(0, 0.5);
    case ContentMode::Right:
      return placed(1, 0.5);
    case ContentMode::TopLeft:
      return placed(0, 0);
    case ContentMode::TopRight:
      return placed(1, 0);
    case ContentMode::BottomLeft:
      return placed(0, 1);
    case ContentMode::BottomRight:
      return placed(1, 1);
  }
  // Reached just for a value outside the enumeration.
  return bounds;
}

}  // namespace plat::ui
