#include "platform/ui/Compositor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/GaussianBlur.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPipelineState.h"
#include "platform/gpu/ShaderLibrary.h"
#include "platform/gpu/Texture.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/ContentTiles.h"
#include "platform/ui/Layer.h"
#include "platform/ui/PassCells.h"
#include "platform/ui/TextureView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewRenderer.h"

namespace plat::ui {

namespace {

using gpu::Texture;

constexpr const char* kShaderSource = R"glsl(
struct ViewQuad {
  mat4 matrix;       // local points -> clip space
  vec4 quad;         // the quad drawn, local points
  vec4 shape;        // the rounded shape's rectangle
  vec4 contentRect;  // where texture 0 lies
  vec4 maskRect;     // where texture 1 lies
  vec4 background;   // premultiplied
  vec4 border;       // premultiplied
  vec4 tint;         // multiplies texture 0
  vec4 params;       // corner radius, border width, opacity
  ivec4 flags;
  mat4 contentMatrix;  // local points -> texture 0 coordinates, with kContentMatrix
  mat4 outerClipMatrix[2];  // clip space -> an enclosing clipping view's points
  vec4 outerClipShape[2];   // that view's bounds there
  vec4 outerClipRadius;     // and their corner radii
};
const int kBackground = 1, kContent = 2, kBorder = 4, kClip = 8, kMask = 16, kAlphaOnly = 32,
          kContentMatrix = 64, kOuterClip0 = 128, kOuterClip1 = 256;

//! vertex compositor_vertex
layout(std430, binding = 0) readonly buffer VertexQuad { ViewQuad vq; };
out vec2 localPoint;
out vec4 outerPoint0;
out vec4 outerPoint1;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  localPoint = vq.quad.xy + corner * vq.quad.zw;
  gl_Position = vq.matrix * vec4(localPoint, 0.0, 1.0);
  outerPoint0 = vq.outerClipMatrix[0] * gl_Position;
  outerPoint1 = vq.outerClipMatrix[1] * gl_Position;
}

//! fragment compositor_fragment
layout(std430, binding = 16) readonly buffer FragmentQuad { ViewQuad q; };
layout(binding = 0) uniform sampler2D content;
layout(binding = 1) uniform sampler2D maskTexture;
in vec2 localPoint;
in vec4 outerPoint0;
in vec4 outerPoint1;
out vec4 result;

float roundedCoverage(vec2 p, vec4 rect, float radius, float pixel) {
  if (rect.z <= 0.0 || rect.w <= 0.0) return 0.0;
  vec2 halfSize = rect.zw * 0.5;
  float r = clamp(radius, 0.0, min(halfSize.x, halfSize.y));
  vec2 d = abs(p - (rect.xy + halfSize)) - (halfSize - vec2(r));
  float distance = length(max(d, 0.0)) + min(max(d.x, d.y), 0.0) - r;
  return clamp(0.5 - distance / pixel, 0.0, 1.0);
}

// Coverage of a clipping view's rounded bounds at a point given in its
// homogeneous coordinates.
float outerCoverage(vec4 h, vec4 rect, float radius) {
  vec2 p = h.xy / (abs(h.w) > 1e-12 ? h.w : 1.0);
  float pixel = max(length(fwidth(p)) * 0.70710678, 1e-6);
  return roundedCoverage(p, rect, radius, pixel);
}

void main() {
  vec2 p = localPoint;
  float pixel = max(length(fwidth(p)) * 0.70710678, 1e-6);
  int flags = q.flags.x;
  float shapeCoverage = roundedCoverage(p, q.shape, q.params.x, pixel);
  vec4 color = vec4(0.0);
  if ((flags & kBackground) != 0) color = q.background * shapeCoverage;
  if ((flags & kContent) != 0) {
    vec2 at = (p - q.contentRect.xy) / q.contentRect.zw;
    if ((flags & kContentMatrix) != 0) {
      vec4 h = q.contentMatrix * vec4(p, 0.0, 1.0);
      at = h.xy / h.w;
    }
    vec4 t = texture(content, at);
    if ((flags & kAlphaOnly) != 0) t = vec4(t.a);
    t *= q.tint;
    color = t + color * (1.0 - t.a);
  }
  if ((flags & kBorder) != 0) {
    float w = q.params.y;
    float inner = roundedCoverage(p, vec4(q.shape.xy + vec2(w), q.shape.zw - vec2(2.0 * w)),
                                  max(0.0, q.params.x - w), pixel);
    vec4 b = q.border * clamp(shapeCoverage - inner, 0.0, 1.0);
    color = b + color * (1.0 - b.a);
  }
  if ((flags & kClip) != 0) color *= shapeCoverage;
  if ((flags & kMask) != 0) color *= texture(maskTexture, (p - q.maskRect.xy) / q.maskRect.zw).a;
  // The flags are the same for the whole quad, so the derivatives the
  // clips take within these branches are defined.
  if ((flags & kOuterClip0) != 0) color *= outerCoverage(outerPoint0, q.outerClipShape[0], q.outerClipRadius.x);
  if ((flags & kOuterClip1) != 0) color *= outerCoverage(outerPoint1, q.outerClipShape[1], q.outerClipRadius.y);
  result = color * q.params.z;
}

//! fragment compositor_clear_fragment
out vec4 result;
void main() { result = vec4(0.0); }
)glsl";

enum QuadFlags : int32_t {
  kBackground = 1,
  kContent = 2,
  kBorder = 4,
  kClip = 8,
  kMask = 16,
  kAlphaOnly = 32,
  kContentMatrix = 64,
  kOuterClip0 = 128,
  kOuterClip1 = 256,
};
constexpr int kOuterClipSlots = 2;

// Mirrors the shader's std430 block.
struct QuadUniforms {
  float matrix[16];
  float quad[4];
  float shape[4];
  float contentRect[4];
  float maskRect[4];
  float background[4];
  float border[4];
  float tint[4];
  float params[4];
  int32_t flags[4];
  float contentMatrix[16];
  float outerClipMatrix[kOuterClipSlots][16];
  float outerClipShape[kOuterClipSlots][4];
  float outerClipRadius[4];
};
static_assert(sizeof(QuadUniforms) == 448);

void putRect(float* out, const Rect& r) {
  out[0] = static_cast<float>(r.x());
  out[1] = static_cast<float>(r.y());
  out[2] = static_cast<float>(r.width());
  out[3] = static_cast<float>(r.height());
}

void putPremultiplied(float* out, const graphics::Color& c, double alpha = 1) {
  const double a = std::clamp(c.alpha * alpha, 0.0, 1.0);
  out[0] = static_cast<float>(c.red * a);
  out[1] = static_cast<float>(c.green * a);
  out[2] = static_cast<float>(c.blue * a);
  out[3] = static_cast<float>(a);
}

struct Draw {
  QuadUniforms uniforms{};
  // The quad's local points to the pass's pixels.
  Transform3D toPixels;
  std::shared_ptr<Texture> content;
  std::shared_ptr<Texture> mask;
  bool additive = false;
  // When set, the only cells of the pass the draw can change (a content
  // draw whose clear tiles add nothing); none marked means it changes
  // nothing.
  std::optional<PassCells> onlyIn;
  // What the content shows, to tell whether it changed since the last
  // frame: the same source at the same version shows the same pixels. No
  // source means that cannot be told. A view's backing store or shown
  // texture has the view as its source, which tells the part that changed
  // between versions (`toldBy`).
  const void* contentSource = nullptr;
  uint64_t contentVersion = 0;
  std::weak_ptr<const View> toldBy;
  // Whether that view is a texture view showing its texture (or else it
  // shows its backing store).
  bool showsTexture = false;
  // With a content matrix: the content's texels to the quad's local points
  // (none: where a texel lands is not known).
  std::optional<Transform3D> texelsToLocal;
};

// One render pass into a texture, or a blur of one texture into another.
struct Pass {
  std::shared_ptr<Texture> target;
  std::vector<Draw> draws;
  std::shared_ptr<Texture> blurSource;
  float blurSigma = 0;
  // Clipping views whose subtrees are being drawn straight into this pass,
  // each clipping the draws added meanwhile by a slot of the quads' own.
  int outerClips = 0;
};

// Where a view's local points land in the pass being drawn.
struct Placement {
  Transform3D toPixels;
  double scale;  // pass pixels per point (before the view's own transform)
  uint32_t width;
  uint32_t height;
};

bool castsShadow(const View& view) {
  return view.shadowOpacity() > 0 && view.shadowColor().alpha > 0;
}

bool needsGroup(const View& view, const Transform3D& placement) {
  return view.presentationAlpha() < 1 || view.clipsToBounds() || view.maskPath() || castsShadow(view) ||
         view.presentationTransition() || !placement.isAffine();
}

// Whether the view's group would only clip and fade (no mask, shadow or
// transition) and the view lies unturned in the pass (`toPixels`), where
// drawing it straight gives the edges its group would have.
bool onlyClipsOrFades(const View& view, const Transform3D& toPixels) {
  return !view.maskPath() && !castsShadow(view) && !view.presentationTransition() && toPixels.isAffine() &&
         toPixels.m12 == 0 && toPixels.m21 == 0;
}

// A view drawn as at most one quad: no subviews, layers, backdrop or border.
// Its clip and alpha then apply to that quad alone, as the shader's own clip
// and opacity, with the pixels a group of its own would give.
bool drawsOneQuad(const View& view) {
  return view.layerChildren().empty() && view.backdropBlurSigma() <= 0 &&
         !(view.borderWidth() > 0 && view.borderColor().alpha > 0);
}

// What the view and its subtree cover, in its own coordinates.
Rect subtreeExtent(const View& view) {
  Rect extent = view.presentationBounds();
  if (view.clipsToBounds()) return extent;
  for (const auto& layer : view.sublayers()) {
    const auto projected = layer->presentationTransformToSuperlayer().projectRect(layer->drawnExtent());
    if (projected) extent = extent.united(*projected);
  }
  for (const auto& subview : view.subviews()) {
    if (subview->isHidden()) continue;
    const auto projected =
        subview->presentationLayerTransformToSuperview().projectRect(subtreeExtent(*subview));
    if (projected) extent = extent.united(*projected);
  }
  return extent;
}

constexpr uint32_t kMaxGroupSide = 4096;
constexpr uint32_t kAllUsage =
    gpu::TextureUsage::ShaderRead | gpu::TextureUsage::ShaderWrite | gpu::TextureUsage::RenderTarget;

// Texels around a changed part of a shown texture whose linearly filtered
// samples can take in a changed texel, with one to spare.
constexpr double kChangedTexelReach = 2;

// The cells of the pass that the draw's quad can reach.
void markDrawn(PassCells& cells, const Draw& draw) {
  const float* quad = draw.uniforms.quad;
  const auto placed = draw.toPixels.projectRect({quad[0], quad[1], quad[2], quad[3]});
  if (!placed) return cells.markAll();
  cells.markPixels(*placed);
}

// The cells whose pixels can take in texels of `changed`, a part of the
// texture the draw samples.
void markChangedPart(PassCells& cells, const Draw& draw, const gpu::Region& changed) {
  if (changed.width == 0 || changed.height == 0) return;
  const Rect texels{changed.x - kChangedTexelReach, changed.y - kChangedTexelReach,
                    changed.width + 2 * kChangedTexelReach, changed.height + 2 * kChangedTexelReach};
  std::optional<Rect> local;
  if ((draw.uniforms.flags[0] & kContentMatrix) != 0) {
    if (!draw.texelsToLocal) return markDrawn(cells, draw);
    local = draw.texelsToLocal->projectRect(texels);
  } else {
    const float* rect = draw.uniforms.contentRect;
    const double pointsPerTexelX = rect[2] / double(draw.content->width());
    const double pointsPerTexelY = rect[3] / double(draw.content->height());
    local = Rect{rect[0] + texels.x() * pointsPerTexelX, rect[1] + texels.y() * pointsPerTexelY,
                 texels.width() * pointsPerTexelX, texels.height() * pointsPerTexelY};
  }
  const auto placed = local ? draw.toPixels.projectRect(*local) : std::nullopt;
  const float* quad = draw.uniforms.quad;
  const auto drawn = draw.toPixels.projectRect({quad[0], quad[1], quad[2], quad[3]});
  if (!placed || !drawn) return cells.markAll();
  // Only the quad's pixels change.
  const double x0 = std::max(placed->minX(), drawn->minX()), y0 = std::max(placed->minY(), drawn->minY());
  const double x1 = std::min(placed->maxX(), drawn->maxX()), y1 = std::min(placed->maxY(), drawn->maxY());
  if (x1 > x0 && y1 > y0) cells.markPixels({x0, y0, x1 - x0, y1 - y0});
}

// The part of the draw's content that can differ from its version
// `version`: empty when the same, none when that is not known.
std::optional<Regions> changedSince(const Draw& draw, uint64_t version) {
  const auto view = draw.toldBy.lock();
  if (!view) return std::nullopt;
  if (draw.showsTexture) return static_cast<const TextureView&>(*view).changedPartsSince(version);
  return view->backingStoreChangedSince(version);
}

// Whether two draws put down the same quad in the same way from content
// showing the same source: then only a change of that source's pixels can
// make them differ.
bool alike(const Draw& last, const Draw& draw) {
  if (std::memcmp(&last.uniforms, &draw.uniforms, sizeof draw.uniforms) != 0 ||
      last.additive != draw.additive || last.mask != draw.mask)
    return false;
  if (!last.content || !draw.content) return last.content == draw.content && last.onlyIn == draw.onlyIn;
  if (!draw.contentSource || last.contentSource != draw.contentSource) return false;
  // A view shows its content's next version in the same place. Where its
  // clear tiles changed, its content changed.
  if (!draw.toldBy.expired())
    return last.showsTexture == draw.showsTexture && last.content->width() == draw.content->width() &&
           last.content->height() == draw.content->height();
  return last.content == draw.content && last.contentVersion == draw.contentVersion &&
         last.onlyIn == draw.onlyIn;
}

}  // namespace

struct Compositor::Impl {
  std::shared_ptr<gpu::Device> device;
  std::shared_ptr<gpu::RenderPipelineState> overPipeline;
  std::shared_ptr<gpu::RenderPipelineState> addPipeline;
  // Writes clear pixels, with no more work than that: clears the parts of a
  // pass drawn again.
  std::shared_ptr<gpu::RenderPipelineState> clearPipeline;
  std::shared_ptr<gpu::SamplerState> sampler;
  std::shared_ptr<Texture> blank;
  std::shared_ptr<Texture> target;
  std::vector<std::shared_ptr<Texture>> freeTextures;
  std::vector<std::shared_ptr<Texture>> usedTextures;
  // One blur for each sigma and size a frame uses, so that the blur's
  // intermediate images keep their size from frame to frame instead of being
  // made anew for every other view it blurs; those the last frame did not
  // use are dropped.
  struct BlurKey {
    float sigma;
    uint32_t width;
    uint32_t height;
    auto operator<=>(const BlurKey&) const = default;
  };
  struct KeptBlur {
    std::unique_ptr<gpu::GaussianBlur> blur;
    bool used = false;
  };
  std::map<BlurKey, KeptBlur> blurs;
  std::shared_ptr<gpu::CommandBuffer> lastFrame;

  struct CachedContent {
    std::weak_ptr<View> view;
    uint64_t generation = 0;
    std::shared_ptr<Texture> texture;
    // Where the content is not clear.
    std::optional<ContentTiles> tiles;
  };
  std::map<const View*, CachedContent> contentCache;
  struct CachedSprite {
    std::weak_ptr<const graphics::Image> image;
    std::shared_ptr<Texture> texture;
  };
  std::map<const graphics::Image*, CachedSprite> spriteCache;
  std::vector<Pass> passes;
  // The last frame's passes: where this frame's draw the same as those, the
  // pixels they drew are kept (each pass's target is handed to the pass of
  // the same place and size again) and only what changed is drawn again.
  std::vector<Pass> lastPasses;
  uint64_t redrawnPixels = 0;
  // The tree being rendered and, while a frosted view's backdrop is drawn,
  // the view where that drawing stops.
  View* rendered = nullptr;
  const View* stopAt = nullptr;
  bool stopped = false;

  bool setUp(std::string& error) {
    auto library = device->newLibraryWithSource(kShaderSource, error);
    if (!library) return false;
    gpu::RenderPipelineDescriptor descriptor;
    descriptor.label = "Compositor";
    descriptor.vertexFunction = library->makeFunction("compositor_vertex");
    descriptor.fragmentFunction = library->makeFunction("compositor_fragment");
    descriptor.colorAttachment.blendingEnabled = true;
    descriptor.colorAttachment.sourceRGBBlendFactor = gpu::BlendFactor::One;
    descriptor.colorAttachment.sourceAlphaBlendFactor = gpu::BlendFactor::One;
    descriptor.colorAttachment.destinationRGBBlendFactor = gpu::BlendFactor::OneMinusSourceAlpha;
    descriptor.colorAttachment.destinationAlphaBlendFactor = gpu::BlendFactor::OneMinusSourceAlpha;
    overPipeline = device->newRenderPipelineState(descriptor, error);
    descriptor.label = "CompositorAdd";
    descriptor.colorAttachment.destinationRGBBlendFactor = gpu::BlendFactor::One;
    descriptor.colorAttachment.destinationAlphaBlendFactor = gpu::BlendFactor::One;
    addPipeline = device->newRenderPipelineState(descriptor, error);
    descriptor.label = "CompositorClear";
    descriptor.colorAttachment.blendingEnabled = false;
    descriptor.fragmentFunction = library->makeFunction("compositor_clear_fragment");
    clearPipeline = device->newRenderPipelineState(descriptor, error);
    sampler = device->newSamplerState({.minFilter = gpu::SamplerFilter::Linear,
                                       .magFilter = gpu::SamplerFilter::Linear,
                                       .sAddressMode = gpu::SamplerAddressMode::ClampToZero,
                                       .tAddressMode = gpu::SamplerAddressMode::ClampToZero,
                                       .label = "Compositor"});
    blank = device->newTexture(
        {.width = 1, .height = 1, .usage = gpu::TextureUsage::ShaderRead, .label = "blank"});
    if (!overPipeline || !addPipeline || !clearPipeline || !sampler || !blank) return false;
    const uint8_t white[4] = {255, 255, 255, 255};
    blank->replaceRegion({0, 0, 1, 1}, white, 4);
    return true;
  }

  std::shared_ptr<Texture> scratch(uint32_t width, uint32_t height) {
    auto it = std::find_if(freeTextures.begin(), freeTextures.end(), [&](const auto& texture) {
      return texture->width() == width && texture->height() == height;
    });
    std::shared_ptr<Texture> texture;
    if (it != freeTextures.end()) {
      texture = *it;
      freeTextures.erase(it);
    } else {
      texture = device->newTexture({.width = width, .height = height, .usage = kAllUsage, .label = "group"});
    }
    if (texture) usedTextures.push_back(texture);
    return texture;
  }

  // Into `previous` when it has the image's size (a view drawn again), which
  // spares making a texture and its storage.
  // `tiles`, when given, learns where the image is not clear.
  std::shared_ptr<Texture> upload(const graphics::Image& image, std::shared_ptr<Texture> previous = nullptr,
                                  std::optional<ContentTiles>* tiles = nullptr) {
    if (image.isEmpty()) return nullptr;
    const auto width = static_cast<uint32_t>(image.pixelWidth());
    const auto height = static_cast<uint32_t>(image.pixelHeight());
    auto texture = previous && previous->width() == width && previous->height() == height
                       ? std::move(previous)
                       : device->newTexture({.width = width,
                                             .height = height,
                                             .usage = gpu::TextureUsage::ShaderRead,
                                             .label = "view content"});
    if (!texture) return nullptr;
    const std::vector<uint8_t> pixels = image.premultipliedPixels();
    texture->replaceRegion({0, 0, texture->width(), texture->height()}, pixels.data(),
                           static_cast<size_t>(image.pixelWidth()) * 4);
    if (tiles) tiles->emplace(pixels, image.pixelWidth(), image.pixelHeight());
    return texture;
  }

  // A view's content as a texture, its size in points, for a backing store
  // that is clear in places where it is not, and what it shows.
  struct Content {
    std::shared_ptr<Texture> texture;
    Size size;
    const ContentTiles* tiles = nullptr;
    const void* source = nullptr;
    uint64_t version = 0;
    std::weak_ptr<const View> toldBy;
    bool showsTexture = false;
  };

  std::optional<Content> contentOf(View& view, double scale) {
    if (auto texture = view.contentTexture()) {
      Content content{texture, {texture->width() / scale, texture->height() / scale}};
      // Only a texture view says what changed of the texture it shows.
      if (const auto* shower = dynamic_cast<const TextureView*>(&view)) {
        content.source = shower;
        content.version = shower->shownCount();
        content.toldBy = shower->weak_from_this();
        content.showsTexture = true;
      }
      return content;
    }
    const graphics::Image& store = view.backingStore(scale);
    if (store.isEmpty()) return std::nullopt;
    CachedContent& cached = contentCache[&view];
    const bool current = cached.texture && cached.view.lock().get() == &view;
    if (!current || cached.generation != view.backingStoreGeneration()) {
      const auto changed = current ? view.backingStoreChangedSince(cached.generation) : std::nullopt;
      if (!changed || !uploadChangedPart(cached, store, *changed)) {
        cached.view = view.weak_from_this();
        cached.tiles.reset();
        cached.texture = upload(store, std::move(cached.texture), &cached.tiles);
      }
      cached.generation = view.backingStoreGeneration();
    }
    if (!cached.texture) return std::nullopt;
    return Content{cached.texture,
                   {store.pixelWidth() / scale, store.pixelHeight() / scale},
                   cached.tiles && cached.tiles->hasClearTiles() ? &*cached.tiles : nullptr,
                   &view,
                   cached.generation,
                   view.weak_from_this()};
  }

  // The part of a view's backing store that changed since its cached copy,
  // uploaded alone (grown to whole clear tiles, which it tells anew); false
  // (nothing done) where the copy cannot take it in.
  static bool uploadChangedPart(CachedContent& cached, const graphics::Image& store,
                                const gpu::Region& changed) {
    if (!cached.tiles || cached.texture->width() != uint32_t(store.pixelWidth()) ||
        cached.texture->height() != uint32_t(store.pixelHeight()))
      return false;
    const gpu::Region part = cached.tiles->wholeTilesAround(changed);
    if (part.width == 0 || part.height == 0) return true;
    const std::vector<uint8_t> pixels =
        store.croppedToPixels(int(part.x), int(part.y), int(part.width), int(part.height))
            .premultipliedPixels();
    cached.texture->replaceRegion(part, pixels.data(), size_t(part.width) * 4);
    cached.tiles->update(pixels, part);
    return true;
  }

  void pruneCache() {
    std::erase_if(contentCache, [](const auto& entry) { return entry.second.view.expired(); });
    std::erase_if(spriteCache, [](const auto& entry) { return entry.second.image.expired(); });
  }

  static void putTransform(float* out, const Transform3D& transform) {
    const auto values = transform.values();
    for (size_t i = 0; i < values.size(); ++i) out[i] = static_cast<float>(values[i]);
  }

  static void putMatrix(QuadUniforms& u, const Transform3D& toPixels, uint32_t width, uint32_t height) {
    putTransform(u.matrix, toPixels.concatenating(Transform3D::scaling(2.0 / width, -2.0 / height))
                               .concatenating(Transform3D::translation(-1, 1)));
  }

  static Draw quadDraw(const Placement& at, const Rect& quad) {
    Draw draw;
    draw.toPixels = at.toPixels;
    putMatrix(draw.uniforms, at.toPixels, at.width, at.height);
    putRect(draw.uniforms.quad, quad);
    putRect(draw.uniforms.shape, quad);
    putRect(draw.uniforms.contentRect, quad);
    putRect(draw.uniforms.maskRect, quad);
    draw.uniforms.tint[0] = draw.uniforms.tint[1] = draw.uniforms.tint[2] = draw.uniforms.tint[3] = 1;
    draw.uniforms.params[2] = 1;
    return draw;
  }

  void addView(Pass& pass, View& view, const Placement& parent) {
    if (&view == stopAt) stopped = true;
    if (stopped || view.isHidden() || view.presentationAlpha() <= 0) return;
    const Transform3D placement = view.presentationLayerTransformToSuperview();
    const Placement at{placement.concatenating(parent.toPixels), parent.scale, parent.width, parent.height};
    if (!needsGroup(view, placement)) return addLayer(pass, view, at);
    if (onlyClipsOrFades(view, at.toPixels)) {
      if (drawsOneQuad(view)) return addFadedQuad(pass, view, at);
      if (view.presentationAlpha() >= 1 && addClippedLayer(pass, view, at)) return;
    }
    addGroup(pass, view, at);
  }

  // A view of one quad clipped and faded in that quad's own shader run.
  void addFadedQuad(Pass& pass, View& view, const Placement& at) {
    const size_t first = pass.draws.size();
    addLayer(pass, view, at);
    for (size_t index = first; index < pass.draws.size(); ++index) {
      QuadUniforms& uniforms = pass.draws[index].uniforms;
      if (view.clipsToBounds()) uniforms.flags[0] |= kClip;
      uniforms.params[2] *= static_cast<float>(view.presentationAlpha());
    }
  }

  // A clipping view (without alpha, mask or shadow) drawn straight into the
  // pass: each of its subtree's quads in this pass is clipped by its rounded
  // bounds, which gives the pixels of clipping its group except where two of
  // them overlap on the antialiased rim. False (nothing added) when the
  // pass's clip slots are taken or the view's placement cannot be undone.
  bool addClippedLayer(Pass& pass, View& view, const Placement& at) {
    if (pass.outerClips >= kOuterClipSlots) return false;
    const AffineTransform toPixels = at.toPixels.affine();
    const double determinant = toPixels.a * toPixels.d - toPixels.b * toPixels.c;
    if (!(std::abs(determinant) > 1e-12)) return false;
    const int slot = pass.outerClips;
    const Transform3D clipSpaceToLocal =
        Transform3D::translation(1, -1)
            .concatenating(Transform3D::scaling(at.width / 2.0, -(at.height / 2.0)))
            .concatenating(Transform3D::fromAffine(toPixels.inverted()));
    const size_t first = pass.draws.size();
    ++pass.outerClips;
    addLayer(pass, view, at);
    --pass.outerClips;
    for (size_t index = first; index < pass.draws.size(); ++index) {
      QuadUniforms& uniforms = pass.draws[index].uniforms;
      putTransform(uniforms.outerClipMatrix[slot], clipSpaceToLocal);
      putRect(uniforms.outerClipShape[slot], view.presentationBounds());
      uniforms.outerClipRadius[slot] = static_cast<float>(view.cornerRadius());
      uniforms.flags[0] |= slot == 0 ? kOuterClip0 : kOuterClip1;
    }
    return true;
  }

  void addRoot(Pass& pass, View& view, const Placement& at) {
    if (view.isHidden() || view.presentationAlpha() <= 0) return;
    if (needsGroup(view, Transform3D{})) {
      addGroup(pass, view, at);
    } else {
      addLayer(pass, view, at);
    }
  }

  // What was drawn before the frosted view, blurred, clipped to its shape.
  // Backdrops are not drawn within backdrops (each would redraw the tree).
  void addBackdrop(Pass& pass, View& view, const Placement& at) {
    if (stopAt || !rendered || view.backdropBlurSigma() <= 0) return;
    const auto backdrop = ViewRenderer::backdropOf(view, *rendered, at.scale);
    if (!backdrop) return;
    stopAt = &view;
    stopped = false;
    auto drawn = drawGroup(backdrop->region, at.scale, [&](Pass& group, const Placement& inRegion) {
      addRoot(group, *rendered, inRegion);
    });
    stopAt = nullptr;
    stopped = false;
    if (!drawn) return;
    auto blurred = scratch(drawn->width(), drawn->height());
    if (!blurred) return;
    passes.push_back({blurred, {}, drawn, static_cast<float>(backdrop->sigmaPixels)});
    const Rect bounds = view.presentationBounds();
    const Rect& region = backdrop->region;
    Draw draw = quadDraw(at, bounds);
    draw.contentSource = blurred.get();
    draw.content = std::move(blurred);
    draw.uniforms.params[0] = static_cast<float>(view.cornerRadius());
    draw.uniforms.flags[0] = kContent | kClip | kContentMatrix;
    draw.uniforms.params[2] = static_cast<float>(backdrop->opacity);
    const Transform3D toContent =
        Transform3D::fromAffine(backdrop->toRoot)
            .concatenating(Transform3D::translation(-region.x(), -region.y()))
            .concatenating(Transform3D::scaling(1 / region.width(), 1 / region.height()));
    putTransform(draw.uniforms.contentMatrix, toContent);
    if (const auto fromContent = toContent.inverted())
      draw.texelsToLocal = Transform3D::scaling(1.0 / draw.content->width(), 1.0 / draw.content->height())
                               .concatenating(*fromContent);
    pass.draws.push_back(std::move(draw));
  }

  // Backdrop, background and content, the subviews and layers, then the
  // border; a backdrop's drawing stops at its frosted view.
  void addLayer(Pass& pass, View& view, const Placement& at) {
    const Rect bounds = view.presentationBounds();
    addBackdrop(pass, view, at);
    Draw body = quadDraw(at, bounds);
    body.uniforms.params[0] = static_cast<float>(view.cornerRadius());
    if (auto background = view.presentationBackgroundColor(); background && background->alpha > 0) {
      putPremultiplied(body.uniforms.background, *background);
      body.uniforms.flags[0] |= kBackground;
    }
    if (auto content = contentOf(view, at.scale)) {
      const Rect placed = ViewRenderer::contentRect(content->size, bounds, view.contentMode());
      putRect(body.uniforms.quad, placed.united(bounds));
      putRect(body.uniforms.contentRect, placed);
      body.content = std::move(content->texture);
      body.contentSource = content->source;
      body.contentVersion = content->version;
      body.toldBy = std::move(content->toldBy);
      body.showsTexture = content->showsTexture;
      // With a background the draw changes every pixel of its quad.
      if (content->tiles && body.uniforms.flags[0] == 0)
        body.onlyIn = content->tiles->passCells(at.toPixels, placed, at.width, at.height);
      body.uniforms.flags[0] |= kContent;
    }
    if (body.uniforms.flags[0] != 0) pass.draws.push_back(std::move(body));
    for (const auto& child : std::vector(view.layerChildren())) {
      if (stopped) break;
      if (child.view) {
        addView(pass, *child.view, at);
      } else {
        addSublayer(pass, *child.layer, at, 1);
      }
    }
    if (!stopped && view.borderWidth() > 0 && view.borderColor().alpha > 0) {
      Draw border = quadDraw(at, bounds);
      border.uniforms.params[0] = static_cast<float>(view.cornerRadius());
      border.uniforms.params[1] = static_cast<float>(view.borderWidth());
      putPremultiplied(border.uniforms.border, view.borderColor());
      border.uniforms.flags[0] = kBorder;
      pass.draws.push_back(std::move(border));
    }
  }

  std::shared_ptr<Texture> spriteTexture(const std::shared_ptr<const graphics::Image>& image) {
    CachedSprite& cached = spriteCache[image.get()];
    if (!cached.texture || cached.image.lock() != image) cached = {image, upload(*image)};
    return cached.texture;
  }

  void addSublayer(Pass& pass, const Layer& layer, const Placement& parent, double parentOpacity) {
    const double opacity = parentOpacity * layer.presentationOpacity();
    if (layer.isHidden() || opacity <= 0) return;
    const Placement at{layer.presentationTransformToSuperlayer().concatenating(parent.toPixels), parent.scale,
                       parent.width, parent.height};
    if (auto background = layer.backgroundColor(); background && background->alpha > 0) {
      Draw draw = quadDraw(at, layer.bounds());
      draw.uniforms.params[0] = static_cast<float>(layer.cornerRadius());
      putPremultiplied(draw.uniforms.background, *background, opacity);
      draw.uniforms.flags[0] = kBackground;
      pass.draws.push_back(std::move(draw));
    }
    for (const LayerSprite& sprite : layer.sprites()) {
      auto texture = spriteTexture(sprite.image);
      if (!texture) continue;
      const Placement placed{Transform3D::fromAffine(sprite.transform).concatenating(at.toPixels), at.scale,
                             at.width, at.height};
      Draw draw = textureDraw(placed, sprite.rect, std::move(texture));
      putPremultiplied(draw.uniforms.tint, sprite.tint, sprite.alpha * opacity);
      pass.draws.push_back(std::move(draw));
    }
    for (const auto& sublayer : std::vector(layer.sublayers())) addSublayer(pass, *sublayer, at, opacity);
  }

  // A pass of its own for the view's look, over `extent` (local points).
  std::shared_ptr<Texture> drawGroup(const Rect& extent, double scale,
                                     const std::function<void(Pass&, const Placement&)>& fill) {
    const uint32_t width =
        static_cast<uint32_t>(std::clamp(std::ceil(extent.width() * scale), 1.0, double(kMaxGroupSide)));
    const uint32_t height =
        static_cast<uint32_t>(std::clamp(std::ceil(extent.height() * scale), 1.0, double(kMaxGroupSide)));
    Pass group{scratch(width, height), {}, nullptr, 0};
    if (!group.target) return nullptr;
    const Placement inGroup{
        Transform3D::translation(-extent.x(), -extent.y())
            .concatenating(Transform3D::scaling(width / extent.width(), height / extent.height())),
        scale, width, height};
    fill(group, inGroup);
    auto texture = group.target;
    passes.push_back(std::move(group));
    return texture;
  }

  std::shared_ptr<Texture> groupLook(View& view, const Rect& extent, double scale) {
    const auto look =
        drawGroup(extent, scale, [&](Pass& pass, const Placement& at) { addLayer(pass, view, at); });
    const auto& transition = view.presentationTransition();
    if (!transition || !look) return look;
    const Rect bounds = view.presentationBounds();
    auto before = upload(transition->before);
    const double t = std::clamp(transition->progress, 0.0, 1.0);
    return drawGroup(extent, scale, [&](Pass& pass, const Placement& at) {
      auto put = [&](const std::shared_ptr<Texture>& texture, const Rect& where, double opacity,
                     bool additive, const Transform3D& squeeze) {
        if (!texture) return;
        Draw draw = quadDraw({squeeze.concatenating(at.toPixels), at.scale, at.width, at.height}, where);
        draw.content = texture;
        // The snapshot from before the transition is uploaded anew each frame.
        if (texture == look) draw.contentSource = texture.get();
        draw.additive = additive;
        draw.uniforms.flags[0] = kContent;
        draw.uniforms.params[2] = static_cast<float>(opacity);
        pass.draws.push_back(std::move(draw));
      };
      if (transition->kind == ViewTransition::CrossDissolve) {
        put(before, bounds, 1 - t, true, {});
        put(look, extent, t, true, {});
        return;
      }
      // Flips: the old look narrows to nothing, then the new one widens from it.
      const double width = std::max(std::abs(std::cos(std::numbers::pi * t)), 1e-3);
      const Transform3D squeeze = Transform3D::translation(-bounds.midX(), -bounds.midY())
                                      .concatenating(Transform3D::scaling(width, 1))
                                      .concatenating(Transform3D::translation(bounds.midX(), bounds.midY()));
      if (t < 0.5) {
        put(before, bounds, 1, false, squeeze);
      } else {
        put(look, extent, 1, false, squeeze);
      }
    });
  }

  std::shared_ptr<Texture> maskTexture(const View& view, const Rect& extent, double scale) {
    auto context = graphics::BitmapContext::create(static_cast<int>(std::ceil(extent.width() * scale)),
                                                   static_cast<int>(std::ceil(extent.height() * scale)),
                                                   {.scale = scale});
    if (!context) return nullptr;
    context->translateBy(-extent.x(), -extent.y());
    context->setFillColor(graphics::Color::white());
    context->fill(*view.maskPath(), view.maskFillRule());
    return upload(context->makeImage());
  }

  Draw shadowDraw(const View& view, const Placement& at, const std::shared_ptr<Texture>& look,
                  const Rect& extent) {
    const float sigma = static_cast<float>(view.shadowRadius() * at.scale / 2);
    auto blurred = scratch(look->width(), look->height());
    passes.push_back({blurred, {}, look, sigma});
    // The offset is in the drawing's pixels, whatever the view's transform.
    const Size offset = view.shadowOffset();
    const Transform3D shifted = at.toPixels.concatenating(
        Transform3D::translation(offset.width * at.scale, offset.height * at.scale));
    Draw draw = quadDraw({shifted, at.scale, at.width, at.height}, extent);
    draw.content = blurred;
    draw.contentSource = blurred.get();
    draw.uniforms.flags[0] = kContent | kAlphaOnly;
    putPremultiplied(draw.uniforms.tint, view.shadowColor(), view.shadowOpacity());
    return draw;
  }

  static Draw textureDraw(const Placement& at, const Rect& extent, std::shared_ptr<Texture> texture) {
    Draw draw = quadDraw(at, extent);
    // A point more on every side, so that pixels whose centres fall just
    // outside still get the texture's soft (clamp-to-zero) edge.
    putRect(draw.uniforms.quad, extent.insetBy(-1, -1));
    draw.contentSource = texture.get();
    draw.content = std::move(texture);
    draw.uniforms.flags[0] = kContent;
    return draw;
  }

  // Whether the quad textureDraw() puts down for `extent` misses every pixel
  // of the pass (a group drawn for a backdrop's region or lying off screen):
  // drawing it would cost its passes and change nothing.
  static bool outsidePass(const Placement& at, const Rect& extent) {
    const auto placed = at.toPixels.projectRect(extent.insetBy(-1, -1));
    if (!placed) return false;
    return placed->maxX() <= 0 || placed->maxY() <= 0 || placed->minX() >= double(at.width) ||
           placed->minY() >= double(at.height);
  }

  // Whether a shadowed view's shadow and look can go into the pass as two
  // quads instead of one group of both: nothing fades or masks them
  // together, and the view lies in the pass only moved, so that the
  // shadow's offset in the pass's pixels is the one a group would have.
  static bool putsShadowStraight(const View& view, const Placement& at) {
    const Transform3D& t = at.toPixels;
    return view.presentationAlpha() >= 1 && !view.maskPath() && t.isAffine() && t.m12 == 0 && t.m21 == 0 &&
           t.m11 == at.scale && t.m22 == at.scale;
  }

  // As the CPU renderer does: clipping shapes the look (and so its shadow);
  // the shadow goes under the look; alpha and the mask apply to both.
  void addGroup(Pass& pass, View& view, const Placement& at) {
    Rect extent = subtreeExtent(view);
    const bool shadow = castsShadow(view);
    if (shadow) {
      const double margin =
          std::ceil(3 * view.shadowRadius() / 2) + 2 +
          std::max(std::abs(view.shadowOffset().width), std::abs(view.shadowOffset().height));
      extent = extent.insetBy(-margin, -margin);
    }
    if (extent.isEmpty()) return;
    if (outsidePass(at, extent)) {
      // A backdrop's drawing still ends at its frosted view when that view
      // lies in the skipped subtree.
      if (stopAt && stopAt->isDescendantOfView(&view)) stopped = true;
      return;
    }
    auto look = groupLook(view, extent, at.scale);
    if (!look) return;
    if (view.clipsToBounds()) {
      look = drawGroup(extent, at.scale, [&](Pass& group, const Placement& inGroup) {
        Draw draw = textureDraw(inGroup, extent, look);
        putRect(draw.uniforms.shape, view.presentationBounds());
        draw.uniforms.params[0] = static_cast<float>(view.cornerRadius());
        draw.uniforms.flags[0] |= kClip;
        group.draws.push_back(std::move(draw));
      });
      if (!look) return;
    }
    if (shadow && putsShadowStraight(view, at)) {
      pass.draws.push_back(shadowDraw(view, at, look, extent));
      pass.draws.push_back(textureDraw(at, extent, look));
      return;
    }
    if (shadow) {
      look = drawGroup(extent, at.scale, [&](Pass& group, const Placement& inGroup) {
        group.draws.push_back(shadowDraw(view, inGroup, look, extent));
        group.draws.push_back(textureDraw(inGroup, extent, look));
      });
      if (!look) return;
    }
    Draw draw = textureDraw(at, extent, look);
    draw.uniforms.params[2] = static_cast<float>(view.presentationAlpha());
    if (view.maskPath()) {
      if (auto mask = maskTexture(view, extent, at.scale)) {
        draw.mask = std::move(mask);
        draw.uniforms.flags[0] |= kMask;
      }
    }
    pass.draws.push_back(std::move(draw));
  }

  // The pass drawn earlier this frame into `texture`, if one was.
  const PassCells* passDamage(const Texture* texture, const std::vector<PassCells>& damage) const {
    for (size_t index = 0; index < damage.size(); ++index)
      if (passes[index].target.get() == texture) return &damage[index];
    return nullptr;
  }

  // The cells of pass `index` whose pixels can differ from what its target
  // kept from the last frame, given those of the passes before it.
  PassCells damageOf(size_t index, const std::vector<PassCells>& damage) const {
    const Pass& pass = passes[index];
    PassCells cells(pass.target->width(), pass.target->height());
    // What the target holds is what the pass drawn into it last frame drew.
    const auto kept = std::find_if(lastPasses.begin(), lastPasses.end(),
                                   [&](const Pass& last) { return last.target == pass.target; });
    const Pass* last = kept != lastPasses.end() ? &*kept : nullptr;
    if (!last || last->blurSource != pass.blurSource || last->blurSigma != pass.blurSigma) {
      cells.markAll();
      return cells;
    }
    if (pass.blurSource) {
      // Source and blur share one grid of cells.
      const PassCells* source = passDamage(pass.blurSource.get(), damage);
      if (!source || source->isAll()) {
        cells.markAll();
        return cells;
      }
      const double reach = gpu::GaussianBlur::reach(pass.blurSigma);
      for (const gpu::Region& region : source->regions())
        cells.markPixels(
            {region.x - reach, region.y - reach, region.width + 2 * reach, region.height + 2 * reach});
      return cells;
    }
    // Draws added or taken away (a view shown or hidden) lie between the
    // runs alike at either end: only where they lie can the order of the
    // draws over a pixel differ.
    const size_t shared = std::min(last->draws.size(), pass.draws.size());
    size_t front = 0;
    while (front < shared && alike(last->draws[front], pass.draws[front])) ++front;
    size_t back = 0;
    while (front + back < shared &&
           alike(last->draws[last->draws.size() - 1 - back], pass.draws[pass.draws.size() - 1 - back]))
      ++back;
    for (size_t i = front; i + back < last->draws.size(); ++i) markDrawn(cells, last->draws[i]);
    for (size_t i = front; i + back < pass.draws.size(); ++i) markDrawn(cells, pass.draws[i]);
    const auto pair = [&](const Draw& was, const Draw& draw) {
      if (!draw.content) return;
      if (const PassCells* drawn = passDamage(draw.content.get(), damage)) {
        if (drawn->isAll()) return markDrawn(cells, draw);
        for (const gpu::Region& region : drawn->regions()) markChangedPart(cells, draw, region);
      } else if (!draw.toldBy.expired()) {
        const auto changed = changedSince(draw, was.contentVersion);
        if (!changed) {
          markDrawn(cells, draw);
        } else {
          for (const gpu::Region& part : *changed) markChangedPart(cells, draw, part);
        }
      }
    };
    for (size_t i = 0; i < front && !cells.isAll(); ++i) pair(last->draws[i], pass.draws[i]);
    for (size_t i = 1; i <= back && !cells.isAll(); ++i)
      pair(last->draws[last->draws.size() - i], pass.draws[pass.draws.size() - i]);
    return cells;
  }

  void encodeDraw(gpu::RenderCommandEncoder& encoder, const Draw& draw,
                  const std::shared_ptr<gpu::RenderPipelineState>& pipeline) {
    encoder.setRenderPipelineState(pipeline);
    encoder.setVertexBytes(&draw.uniforms, sizeof draw.uniforms, 0);
    encoder.setFragmentBytes(&draw.uniforms, sizeof draw.uniforms, 0);
    encoder.setFragmentTexture(draw.content ? draw.content : blank, 0);
    encoder.setFragmentTexture(draw.mask ? draw.mask : blank, 1);
  }

  // The pass drawn again in the cells of `damage` (everywhere when all are
  // marked, nothing when none are): those cells are cleared and every draw
  // is cut to them, so that each pixel drawn gets what the whole frame's
  // drawing gives it and the others keep what the target holds.
  bool encode(const std::shared_ptr<gpu::CommandBuffer>& commandBuffer, const Pass& pass,
              const PassCells& damage) {
    if (pass.blurSource) {
      auto& kept = blurs[{pass.blurSigma, pass.target->width(), pass.target->height()}];
      if (!kept.blur) kept.blur = std::make_unique<gpu::GaussianBlur>(device, pass.blurSigma);
      kept.used = true;
      if (!damage.isEmpty()) kept.blur->encode(commandBuffer, pass.blurSource, pass.target);
      return true;
    }
    if (damage.isEmpty()) return true;
    const bool whole = damage.isAll();
    gpu::RenderPassDescriptor descriptor;
    descriptor.colorAttachment = {
        pass.target, whole ? gpu::LoadAction::Clear : gpu::LoadAction::Load, {0, 0, 0, 0}};
    auto encoder = commandBuffer->renderCommandEncoder(descriptor);
    if (!encoder) return false;
    encoder->setLabel("Compositor");
    encoder->setFragmentSamplerState(sampler, 0);
    encoder->setFragmentSamplerState(sampler, 1);
    const uint32_t width = pass.target->width(), height = pass.target->height();
    if (!whole) {
      const Draw clear = quadDraw({{}, 1, width, height}, {0, 0, double(width), double(height)});
      encoder->setRenderPipelineState(clearPipeline);
      encoder->setVertexBytes(&clear.uniforms, sizeof clear.uniforms, 0);
      for (const gpu::Region& region : damage.regions()) {
        encoder->setScissorRect(region);
        encoder->drawPrimitives(gpu::PrimitiveType::TriangleStrip, 0, 4);
      }
    }
    for (const Draw& draw : pass.draws) {
      if (draw.onlyIn && draw.onlyIn->isEmpty()) continue;
      if (whole && !draw.onlyIn) {
        encodeDraw(*encoder, draw, draw.additive ? addPipeline : overPipeline);
        encoder->setScissorRect({0, 0, width, height});
        encoder->drawPrimitives(gpu::PrimitiveType::TriangleStrip, 0, 4);
        continue;
      }
      // The same quad, rasterised only where it can change a pixel that is
      // drawn again: each such pixel gets what the whole quad would give it.
      PassCells cells(width, height);
      markDrawn(cells, draw);
      cells.intersect(damage);
      if (draw.onlyIn) cells.intersect(*draw.onlyIn);
      if (cells.isEmpty()) continue;
      encodeDraw(*encoder, draw, draw.additive ? addPipeline : overPipeline);
      for (const gpu::Region& region : cells.regions()) {
        encoder->setScissorRect(region);
        encoder->drawPrimitives(gpu::PrimitiveType::TriangleStrip, 0, 4);
      }
    }
    encoder->endEncoding();
    return true;
  }

  std::shared_ptr<Texture> render(View& root, double scale) {
    root.layoutIfNeeded();
    const Rect bounds = root.bounds();
    const double width = std::ceil(bounds.width() * scale), height = std::ceil(bounds.height() * scale);
    if (!(width >= 1 && height >= 1) || width > kMaxGroupSide * 4 || height > kMaxGroupSide * 4)
      return nullptr;
    if (!target || target->width() != width || target->height() != height) {
      target = device->newTexture({.width = static_cast<uint32_t>(width),
                                   .height = static_cast<uint32_t>(height),
                                   .usage = kAllUsage,
                                   .label = "composited frame"});
      if (!target) return nullptr;
    }
    // The queue runs in order, so last frame's scratch textures are free once
    // this frame's work is queued after it. They are handed out in the order
    // the last frame took them, so that a pass of a tree drawn as before gets
    // the target that holds what it drew then.
    freeTextures.insert(freeTextures.begin(), usedTextures.begin(), usedTextures.end());
    usedTextures.clear();
    passes.clear();
    Pass frame{target, {}, nullptr, 0};
    const Placement at{
        Transform3D::translation(-bounds.x(), -bounds.y()).concatenating(Transform3D::scaling(scale, scale)),
        scale, target->width(), target->height()};
    rendered = &root;
    addRoot(frame, root, at);
    rendered = nullptr;
    passes.push_back(std::move(frame));
    auto commandBuffer = device->commandQueue()->commandBuffer();
    commandBuffer->setLabel("Compositor");
    std::vector<PassCells> damage;
    bool encoded = true;
    for (size_t index = 0; index < passes.size(); ++index) {
      damage.push_back(damageOf(index, damage));
      encoded = encode(commandBuffer, passes[index], damage.back()) && encoded;
    }
    redrawnPixels = damage.back().pixelCount();
    commandBuffer->commit();
    // The queue runs in order, so a blur dropped now is no longer needed by
    // the work just committed once that work has run.
    for (auto it = blurs.begin(); it != blurs.end();) {
      it = std::exchange(it->second.used, false) ? std::next(it) : blurs.erase(it);
    }
    lastFrame = commandBuffer;
    // A pass not drawn keeps nothing to draw over.
    lastPasses = encoded ? std::move(passes) : std::vector<Pass>{};
    passes.clear();
    pruneCache();
    return target;
  }
};

Compositor::Compositor(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Compositor::~Compositor() = default;

std::unique_ptr<Compositor> Compositor::create() {
  auto impl = std::make_unique<Impl>();
  impl->device = gpu::Device::systemDefault();
  if (!impl->device) {
    logError("Compositor : no GPU device");
    return nullptr;
  }
  std::string error;
  if (!impl->setUp(error)) {
    logError("Compositor : cannot build its pipelines: {}", error);
    return nullptr;
  }
  return std::unique_ptr<Compositor>(new Compositor(std::move(impl)));
}

bool Compositor::frameInFlight() const {
  const auto& frame = impl_->lastFrame;
  return frame && frame->status() < gpu::CommandBufferStatus::Completed;
}

uint64_t Compositor::redrawnPixels() const {
  return impl_->redrawnPixels;
}

const std::shared_ptr<gpu::Device>& Compositor::device() const {
  return impl_->device;
}

std::shared_ptr<gpu::Texture> Compositor::render(View& root, double scale) {
  if (!std::isfinite(scale) || scale <= 0) return nullptr;
  return impl_->render(root, scale);
}

graphics::Image Compositor::renderImage(View& root, double scale) {
  const auto texture = render(root, scale);
  if (!texture) return {};
  const std::vector<uint8_t> pixels = texture->readAll();
  return graphics::Image::fromPremultipliedRGBA(static_cast<int>(texture->width()),
                                                static_cast<int>(texture->height()), pixels, 0, scale)
      .value_or(graphics::Image{});
}

}  // namespace plat::ui
