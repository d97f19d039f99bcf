#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <future>
#include <numbers>
#include <string>
#include <thread>
#include <utility>

#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/CommandQueue.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Texture.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageFiles.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/EmitterLayer.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/Layer.h"
#include "platform/ui/PassCells.h"
#include "platform/ui/TextureView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/VisualEffectView.h"
#include "support/ImageDifference.h"

using namespace plat;
using namespace plat::ui;
using plat::graphics::Color;
using plat::graphics::Image;

namespace {

std::shared_ptr<View> coloured(Rect frame, Color color) {
  auto view = View::make<View>(frame);
  view->setBackgroundColor(color);
  return view;
}

class DiagonalView : public View {
 protected:
  using View::View;
  DiagonalView() = default;

 public:
  int draws = 0;
  // The lower-right half instead of the upper-left one.
  bool mirrored = false;
  bool drawsContent() const override { return true; }
  void draw(graphics::GraphicsContext& context) override {
    ++draws;
    context.setFillColor({1, 0.5, 0, 1});
    graphics::Path path;
    const double w = bounds().width(), h = bounds().height();
    path.moveTo(mirrored ? Point{w, h} : Point{0, 0});
    path.lineTo({w, 0});
    path.lineTo({0, h});
    path.closeSubpath();
    context.fill(path);
  }
};

// A clear overlay over the whole window that draws only a translucent dot
// where it is told, as the mask page's brush outline does, and is drawn
// again for every move.
class DotOverlay : public View {
 protected:
  using View::View;
  DotOverlay() = default;

 public:
  Point dot{40, 30};
  bool drawsContent() const override { return true; }
  void draw(graphics::GraphicsContext& context) override {
    context.setFillColor({1, 0, 0, 0.4});
    context.fillEllipseInRect({dot.x - 7.5, dot.y - 7.5, 15, 15});
  }
};

using Difference = ImageDifference;

Difference compare(const Image& a, const Image& b) {
  return ImageDifference::between(a, b);
}

// A small tree with every feature the compositor draws.
std::shared_ptr<View> sampleTree() {
  auto root = coloured({0, 0, 120, 90}, {1, 1, 1, 1});
  auto rounded = coloured({8, 8, 50, 36}, {0.2, 0.4, 0.9, 1});
  rounded->setCornerRadius(10);
  rounded->setBorderWidth(3);
  rounded->setBorderColor({0.1, 0.1, 0.1, 1});
  root->addSubview(rounded);
  auto clipped = coloured({66, 6, 46, 40}, {0.9, 0.9, 0.2, 1});
  clipped->setClipsToBounds(true);
  clipped->setCornerRadius(12);
  clipped->addSubview(coloured({20, 20, 40, 40}, {0.8, 0.1, 0.1, 1}));
  root->addSubview(clipped);
  auto turned = View::make<DiagonalView>(Rect{14, 52, 40, 28});
  turned->setTransform(AffineTransform::rotation(0.3));
  turned->setBackgroundColor(Color{0.3, 0.8, 0.3, 1});
  root->addSubview(turned);
  auto faded = coloured({64, 52, 44, 30}, {0.5, 0.1, 0.6, 1});
  faded->setAlpha(0.6);
  faded->addSubview(coloured({10, 10, 30, 10}, {0, 0, 0, 1}));
  faded->setShadowOpacity(0.5);
  faded->setShadowRadius(3);
  faded->setShadowOffset({2, 3});
  graphics::Path ring = graphics::Path::ellipseInRect({0, 0, 44, 30});
  ring.addEllipseInRect({12, 8, 20, 14});
  faded->setMaskPath(ring, graphics::FillRule::EvenOdd);
  root->addSubview(faded);
  return root;
}

class CompositorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gpu::Device::systemDefault()) GTEST_SKIP() << "no GPU";
    compositor_ = Compositor::create();
    ASSERT_TRUE(compositor_);
  }
  // The tree drawn by the CPU renderer and by the compositor at `scale`; the
  // composited one is kept beside the test program as `name`.png.
  std::pair<Image, Image> renderedBothWays(View& root, double scale, const std::string& name) {
    Image cpu = ViewRenderer::renderSnapshot(root, scale);
    Image gpu = compositor_->renderImage(root, scale);
    graphics::writePng(gpu, testing::TempDir() + name + ".png");
    return {std::move(cpu), std::move(gpu)};
  }
  std::unique_ptr<Compositor> compositor_;
};

TEST_F(CompositorTest, MatchesTheCpuRendererOnASmallTree) {
  for (double scale : {1.0, 2.0}) {
    auto root = sampleTree();
    const Image cpu = ViewRenderer::renderSnapshot(*root, scale);
    const Image gpu = compositor_->renderImage(*root, scale);
    graphics::writePng(cpu, testing::TempDir() + "compositor_cpu.png");
    graphics::writePng(gpu, testing::TempDir() + "compositor_gpu.png");
    const Difference d = compare(cpu, gpu);
    SCOPED_TRACE(scale);
    EXPECT_LT(d.meanAbsolute, 1.5);
    // Only antialiased edges may differ noticeably.
    EXPECT_LT(d.pixelsOver, cpu.pixelWidth() * cpu.pixelHeight() / 50);
  }
}

TEST_F(CompositorTest, PerspectiveMatchesTheCpuProjection) {
  auto root = coloured({0, 0, 100, 80}, {1, 1, 1, 1});
  auto card = coloured({20, 10, 60, 60}, {0.1, 0.3, 0.8, 1});
  card->addSubview(coloured({0, 0, 30, 30}, {0.9, 0.6, 0.1, 1}));
  Transform3D perspective;
  perspective.m34 = -1.0 / 150;
  card->setTransform3D(Transform3D::rotation(0.7, 1, 0, 0).concatenating(perspective));
  root->addSubview(card);
  const Image cpu = ViewRenderer::renderSnapshot(*root, 1);
  const Image gpu = compositor_->renderImage(*root, 1);
  graphics::writePng(gpu, testing::TempDir() + "compositor_perspective.png");
  graphics::writePng(cpu, testing::TempDir() + "compositor_perspective_cpu.png");
  const Difference d = compare(cpu, gpu);
  EXPECT_LT(d.meanAbsolute, 2.0);
  EXPECT_LT(d.pixelsOver, 100);
  // Tilted about its middle line: one edge recedes and is drawn narrower.
  auto widthOfRow = [&](int y) {
    int count = 0;
    for (int x = 0; x < gpu.pixelWidth(); ++x) count += gpu.pixelAt(x, y).r < 240;
    return count;
  };
  const Rect frame = card->frame();
  const int top = widthOfRow(static_cast<int>(frame.minY()) + 2);
  const int bottom = widthOfRow(static_cast<int>(frame.maxY()) - 2);
  EXPECT_GT(std::abs(top - bottom), 8) << top << " " << bottom;
}

TEST_F(CompositorTest, RedrawsBackingStoresOnlyWhenMarked) {
  auto root = coloured({0, 0, 40, 40}, {1, 1, 1, 1});
  auto content = View::make<DiagonalView>(Rect{0, 0, 40, 40});
  root->addSubview(content);
  compositor_->renderImage(*root, 1);
  compositor_->renderImage(*root, 1);
  EXPECT_EQ(content->draws, 1);
  content->setNeedsDisplay();
  const Image after = compositor_->renderImage(*root, 1);
  EXPECT_EQ(content->draws, 2);
  EXPECT_EQ(after.pixelAt(2, 2).r, 255);
  EXPECT_EQ(after.pixelAt(37, 37).b, 255);
  // Drawn again at its size, the view shows its new content.
  content->mirrored = true;
  content->setNeedsDisplay();
  const Image mirrored = compositor_->renderImage(*root, 1);
  EXPECT_EQ(mirrored.pixelAt(2, 2).b, 255);
  EXPECT_EQ(mirrored.pixelAt(37, 37).b, 0);
}

TEST_F(CompositorTest, LayersAndParticlesMatchTheCpuRenderer) {
  auto root = coloured({0, 0, 80, 60}, {1, 1, 1, 1});
  auto host = coloured({10, 10, 50, 40}, {0.9, 0.9, 0.9, 1});
  root->addSubview(host);
  auto card = Layer::make<Layer>();
  card->setFrame({5, 5, 24, 16});
  card->setBackgroundColor(Color{0.2, 0.5, 0.2, 1});
  card->setCornerRadius(4);
  card->setOpacity(0.8);
  Transform3D perspective;
  perspective.m34 = -1.0 / 60;
  card->setTransform(Transform3D::rotation(0.4, 0, 0, 1)
                         .concatenating(Transform3D::rotation(0.5, 0, 1, 0))
                         .concatenating(perspective));
  auto stripes = graphics::Image(4, 2);
  for (int x = 0; x < 4; ++x) stripes.mutablePixels()[x * 4] = 255, stripes.mutablePixels()[x * 4 + 3] = 255;
  auto badge = Layer::make<Layer>();
  badge->setFrame({2, 2, 8, 4});
  badge->setContents(std::make_shared<graphics::Image>(stripes));
  card->addSublayer(badge);
  host->addSublayer(card);
  auto sparks = Layer::make<EmitterLayer>();
  EmitterCell cell;
  cell.birthRate = 30;
  cell.lifetime = 10;
  cell.velocity = 20;
  cell.emissionRange = 6.28;
  cell.spin = 1;
  cell.color = {1, 0.5, 0.2, 0.7};
  auto spark = std::make_shared<graphics::Image>(8, 8, 2.0);
  std::fill(spark->mutablePixels().begin(), spark->mutablePixels().end(), uint8_t{255});
  cell.contents = spark;
  sparks->setEmitterCells({cell});
  sparks->setEmitterPosition({40, 20});
  host->addSublayer(sparks);
  auto shade = Layer::make<GradientLayer>();
  shade->setColors({{1, 0, 0, 1}, {0, 0, 1, 1}});
  shade->setContentsScale(2);
  shade->setFrame({64, 0, 16, 60});
  root->addSublayer(shade);
  sparks->advanceTo(1000);  // it starts from its attachment time
  sparks->advanceTo(1000.5);
  ASSERT_GT(sparks->particleCount(), 5u);
  const Image cpu = ViewRenderer::renderSnapshot(*root, 2);
  const Image gpu = compositor_->renderImage(*root, 2);
  graphics::writePng(gpu, testing::TempDir() + "compositor_layers.png");
  const Difference d = compare(cpu, gpu);
  EXPECT_LT(d.meanAbsolute, 1.5);
  EXPECT_LT(d.pixelsOver, cpu.pixelWidth() * cpu.pixelHeight() / 50);
  EXPECT_GT(gpu.pixelAt(140, 2).r, 240);
  EXPECT_GT(gpu.pixelAt(140, 117).b, 240);
}

}  // namespace

namespace {

std::shared_ptr<Layer> colouredLayer(Rect frame, Color color) {
  auto layer = Layer::make<Layer>();
  layer->setFrame(frame);
  layer->setBackgroundColor(color);
  return layer;
}

}  // namespace

TEST_F(CompositorTest, LayersAndSubviewsStackInTheOrderTheyWereAdded) {
  auto root = coloured({0, 0, 40, 20}, {1, 1, 1, 1});
  auto red = coloured({0, 0, 30, 10}, {1, 0, 0, 1});
  auto blue = coloured({20, 0, 20, 10}, {0, 0, 1, 1});
  auto green = colouredLayer({10, 0, 30, 10}, {0, 1, 0, 1});
  auto yellow = colouredLayer({0, 0, 40, 20}, {1, 1, 0, 1});
  auto magenta = colouredLayer({25, 0, 5, 15}, {1, 0, 1, 1});
  root->addSubview(red);
  root->addSublayer(green);
  root->addSubview(blue);
  root->insertSublayerAtIndex(yellow, 0);
  root->insertSublayerBelowSubview(magenta, blue.get());

  struct Expected {
    int x, y;
    Color color;
  };
  const Expected expectations[] = {
      {5, 5, {1, 0, 0, 1}},    // the first subview over the layer put at index 0
      {15, 5, {0, 1, 0, 1}},   // a layer added after a subview lies above it
      {27, 5, {0, 0, 1, 1}},   // a subview added after a layer lies above it
      {27, 12, {1, 0, 1, 1}},  // inserted below a subview, above what came before
      {5, 15, {1, 1, 0, 1}},
  };
  const Image cpu = ViewRenderer::renderSnapshot(*root, 1);
  const Image gpu = compositor_->renderImage(*root, 1);
  for (const auto& [name, image] : {std::pair{"cpu", &cpu}, std::pair{"gpu", &gpu}}) {
    for (const Expected& e : expectations) {
      const auto p = image->pixelAt(e.x, e.y);
      EXPECT_EQ((std::array{int(p.r), int(p.g), int(p.b)}),
                (std::array{int(e.color.red * 255), int(e.color.green * 255), int(e.color.blue * 255)}))
          << name << " at " << e.x << "," << e.y;
    }
  }

  // Reordering subviews leaves the layers where they are.
  auto black = coloured({0, 0, 1, 1}, {0, 0, 0, 1});
  root->insertSubviewAtIndex(black, 1);
  root->bringSubviewToFront(red);
  std::vector<const void*> order;
  for (const auto& child : root->layerChildren())
    order.push_back(child.view ? static_cast<const void*>(child.view.get()) : child.layer.get());
  EXPECT_EQ(order, (std::vector<const void*>{yellow.get(), green.get(), magenta.get(), black.get(),
                                             blue.get(), red.get()}));
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{black, blue, red}));
  EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{yellow, green, magenta}));
  magenta->removeFromSuperlayer();
  EXPECT_EQ(root->layerChildren().size(), 5u);
}

namespace {

// Black on the left half, white on the right, with a dark frosted panel over
// the edge and a red view above the panel (not part of its backdrop).
struct FrostedScene {
  std::shared_ptr<View> root = coloured({0, 0, 80, 40}, {1, 1, 1, 1});
  std::shared_ptr<VisualEffectView> panel =
      View::make<VisualEffectView>(BlurEffectStyle::Dark, Rect{10, 6, 60, 30});

  FrostedScene() {
    root->addSubview(coloured({0, 0, 40, 40}, {0, 0, 0, 1}));
    root->addSubview(panel);
    panel->contentView()->addSubview(coloured({0, 26, 4, 4}, {0, 0, 1, 1}));
    root->addSubview(coloured({60, 0, 20, 5}, {1, 0, 0, 1}));
  }
};

double normalCdf(double x) {
  return 0.5 * std::erfc(-x / std::numbers::sqrt2);
}

}  // namespace

TEST_F(CompositorTest, FrostedPanelsBlurWhatLiesBehindThem) {
  FrostedScene scene;
  const Image cpu = ViewRenderer::renderSnapshot(*scene.root, 1);
  const Image gpu = compositor_->renderImage(*scene.root, 1);
  graphics::writePng(cpu, testing::TempDir() + "frosted_cpu.png");
  graphics::writePng(gpu, testing::TempDir() + "frosted_gpu.png");
  const Difference d = compare(cpu, gpu);
  EXPECT_LT(d.meanAbsolute, 1.5);
  EXPECT_LT(d.pixelsOver, 20);

  // The backdrop is the black-to-white step blurred with the panel's sigma;
  // the dark tint lies over it.
  const Color tint = scene.panel->tintColor();
  const double sigma = VisualEffectView::kBlurSigma;
  for (const auto& [name, image] : {std::pair{"cpu", &cpu}, std::pair{"gpu", &gpu}}) {
    for (int x : {14, 30, 38, 40, 44, 55, 66}) {
      const double behind = normalCdf((x + 0.5 - 40) / sigma);
      const double expected = 255 * (tint.red * tint.alpha + behind * (1 - tint.alpha));
      const auto p = image->pixelAt(x, 20);
      EXPECT_NEAR(p.g, expected, 5) << name << " at x " << x;
    }
    // Views above the panel and the panel's own content stay out of the blur.
    const auto nearRed = image->pixelAt(68, 7);
    EXPECT_NEAR(nearRed.r, nearRed.g, 3) << name;
    EXPECT_EQ(image->pixelAt(11, 34).b, 255) << name;
  }

  scene.panel->setEffect(std::nullopt);
  const Image clearCpu = ViewRenderer::renderSnapshot(*scene.root, 1);
  const Image clearGpu = compositor_->renderImage(*scene.root, 1);
  for (const Image* image : {&clearCpu, &clearGpu}) {
    EXPECT_EQ(image->pixelAt(38, 20).g, 0);
    EXPECT_EQ(image->pixelAt(41, 20).g, 255);
  }
}

TEST_F(CompositorTest, FrostedPanelInsideAFadedRoundedContainerMatchesTheCpuRenderer) {
  for (double scale : {1.0, 2.0}) {
    FrostedScene scene;
    // As the tool panels are built: a rounded, clipping, translucent holder
    // whose frosted backdrop fills it, turned a little.
    auto holder = coloured({12, 4, 50, 32}, {0, 0, 0, 0.6});
    holder->setCornerRadius(8);
    holder->setClipsToBounds(true);
    holder->setAlpha(0.8);
    holder->setTransform(AffineTransform::rotation(0.1));
    scene.panel->setFrame(holder->bounds());
    holder->addSubview(scene.panel);
    scene.root->insertSubviewBelowSubview(holder, scene.root->subviews().back());
    const Image cpu = ViewRenderer::renderSnapshot(*scene.root, scale);
    const Image gpu = compositor_->renderImage(*scene.root, scale);
    graphics::writePng(gpu, testing::TempDir() + "frosted_holder_gpu.png");
    SCOPED_TRACE(scale);
    const Difference d = compare(cpu, gpu);
    EXPECT_LT(d.meanAbsolute, 1.5);
    EXPECT_LT(d.pixelsOver, cpu.pixelWidth() * cpu.pixelHeight() / 50);
    // Under the holder the step where the black half ends is blurred: only
    // what the holder's alpha lets through stays sharp.
    const int y = static_cast<int>(20 * scale);
    const int left = gpu.pixelAt(static_cast<int>(38 * scale), y).g;
    const int right = gpu.pixelAt(static_cast<int>(42 * scale), y).g;
    EXPECT_LT(right - left, 0.2 * 255 + 12) << left << " " << right;
  }
}

TEST_F(CompositorTest, FrostedEffectFadesOutWithinAnAnimation) {
  HeadlessDriver driver{{.size = {80, 40}}};
  FrostedScene scene;
  driver.window().addSubview(scene.root);
  const int frosted = ViewRenderer::renderSnapshot(*scene.root, 1).pixelAt(55, 20).g;
  ViewAnimator::animateWithDurationDelayOptions(1, {.curve = AnimationCurve::Linear},
                                                [&] { scene.panel->setEffect(std::nullopt); });
  EXPECT_FALSE(scene.panel->effect());
  driver.advance(0.5);
  const Image cpu = ViewRenderer::renderSnapshot(*scene.root, 1);
  const Image gpu = compositor_->renderImage(*scene.root, 1);
  EXPECT_LT(compare(cpu, gpu).meanAbsolute, 1.5);
  const int halfway = cpu.pixelAt(55, 20).g;
  EXPECT_GT(halfway, frosted + 40) << frosted;
  EXPECT_LT(halfway, 255 - 40);
  driver.advance(0.6);
  EXPECT_EQ(scene.panel->effectAmount(), 0);
  EXPECT_EQ(compositor_->renderImage(*scene.root, 1).pixelAt(55, 20).g, 255);
}

// A frame stays in flight while the GPU is busy with earlier work and no
// longer once it has run; a window draws its next frame only then.
TEST_F(CompositorTest, AFrameIsInFlightUntilTheGpuHasRunIt) {
  auto root = coloured({0, 0, 40, 40}, {1, 1, 1, 1});
  EXPECT_FALSE(compositor_->frameInFlight());
  // Drawn once first, so that the frame below makes nothing that waits for the GPU.
  compositor_->renderImage(*root, 1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto busy = compositor_->device()->commandQueue()->commandBuffer();
  busy->encodeCustom([released] { released.wait(); });
  busy->commit();
  ASSERT_TRUE(compositor_->render(*root, 1));
  EXPECT_TRUE(compositor_->frameInFlight());
  release.set_value();
  auto fence = compositor_->device()->commandQueue()->commandBuffer();
  fence->commit();
  fence->waitUntilCompleted();
  // Completion is marked on the completion thread, after the GPU thread's run.
  for (int wait = 0; wait < 2000 && compositor_->frameInFlight(); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(compositor_->frameInFlight());
}

TEST_F(CompositorTest, GroupsAtTheEdgesOfTheFrameOrOfABackdropKeepWhatShowsOfThem) {
  auto root = coloured({0, 0, 120, 80}, {1, 1, 1, 1});
  const auto faded = [&root](Rect frame, Color color) {
    auto view = coloured(frame, color);
    view->setAlpha(0.7);
    root->addSubview(view);
    return view;
  };
  // Across the left edge, across the lower right corner, off the top with a
  // turned corner poking in, and wholly off the left with its shadow reaching in.
  faded({-10, 4, 20, 16}, {0.9, 0.1, 0.6, 1});
  faded({110, 70, 20, 20}, {0.1, 0.3, 0.9, 1});
  faded({20, -20, 20, 20}, {0.1, 0.6, 0.2, 1})->setTransform(AffineTransform::rotation(0.5));
  auto shadowed = faded({-30, 40, 28, 20}, {0.2, 0.2, 0.2, 1});
  shadowed->setShadowOpacity(1);
  shadowed->setShadowRadius(3);
  shadowed->setShadowOffset({6, 0});
  // A frosted panel beside a dark view that lies partly inside its backdrop.
  faded({30, 30, 42, 40}, {0, 0, 0, 1});
  root->addSubview(View::make<VisualEffectView>(BlurEffectStyle::Light, Rect{74, 20, 40, 44}));

  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    const auto [cpu, gpu] = renderedBothWays(*root, scale, "edge_groups_gpu");
    const Difference d = compare(cpu, gpu);
    EXPECT_LT(d.meanAbsolute, 1.5);
    struct Probe {
      Point at;
      const char* what;
    };
    for (const Probe& probe :
         {Probe{{4, 12}, "the left group where it is on screen"}, Probe{{116, 76}, "the corner group"},
          Probe{{34, 1}, "the turned corner"}, Probe{{1, 50}, "the shadow of the group off screen"},
          Probe{{75, 50}, "the dark view blurred under the panel"}}) {
      const auto c = cpu.pixelAt(int(probe.at.x * scale), int(probe.at.y * scale));
      const auto g = gpu.pixelAt(int(probe.at.x * scale), int(probe.at.y * scale));
      EXPECT_LT(std::min({c.r, c.g, c.b}), 235) << probe.what << ": the reference shows nothing there";
      EXPECT_NEAR(g.r, c.r, 8) << probe.what;
      EXPECT_NEAR(g.g, c.g, 8) << probe.what;
      EXPECT_NEAR(g.b, c.b, 8) << probe.what;
    }
  }
}

TEST_F(CompositorTest, BlursOfOneSizeWithDifferentSigmasDrawAsOnAFreshCompositor) {
  // A shadowed view whose group fills the root, and a frosted panel whose
  // backdrop region does too: both blurs work on 60 x 40 images.
  auto shadowed = coloured({0, 0, 60, 40}, {1, 1, 1, 1});
  auto box = coloured({8, 8, 44, 24}, {0.2, 0.5, 0.9, 1});
  box->setShadowOpacity(1);
  box->setShadowRadius(4);
  box->setShadowOffset({0, 0});
  shadowed->addSubview(box);
  auto frosted = coloured({0, 0, 60, 40}, {1, 1, 1, 1});
  frosted->addSubview(coloured({0, 0, 30, 40}, {0, 0, 0, 1}));
  frosted->addSubview(View::make<VisualEffectView>(BlurEffectStyle::Dark, Rect{10, 10, 40, 20}));

  const auto fresh = [](View& root) { return Compositor::create()->renderImage(root, 1); };
  const Image shadowedAlone = fresh(*shadowed), frostedAlone = fresh(*frosted);
  for (View* root : {shadowed.get(), frosted.get(), shadowed.get(), frosted.get()}) {
    const Image drawn = compositor_->renderImage(*root, 1);
    const Image& expected = root == shadowed.get() ? shadowedAlone : frostedAlone;
    EXPECT_EQ(drawn.premultipliedPixels(), expected.premultipliedPixels())
        << (root == shadowed.get() ? "the shadow" : "the frosted panel");
  }
}

TEST_F(CompositorTest, NestedRoundedClipsAndFadedViewsMatchTheCpuRenderer) {
  auto root = coloured({0, 0, 160, 120}, {1, 1, 1, 1});
  const auto clipping = [](View& parent, Rect frame, Color color, double radius) {
    auto view = coloured(frame, color);
    view->setClipsToBounds(true);
    view->setCornerRadius(radius);
    parent.addSubview(view);
    return view;
  };
  // Three rounded clips, each poking out of the one around it, and a red
  // view poking out of all three.
  auto outer = clipping(*root, {10, 10, 100, 90}, {0.6, 0.8, 1, 1}, 14);
  auto middle = clipping(*outer, {50, 40, 70, 70}, {1, 0.9, 0.2, 1}, 10);
  auto inner = clipping(*middle, {30, 30, 60, 60}, {0.2, 0.7, 0.3, 1}, 8);
  inner->addSubview(coloured({5, 5, 60, 60}, {0.9, 0.1, 0.1, 1}));
  // A turned clip, a faded clipping view that draws content past its
  // corners, and a faded plain one across the outer clip's edge.
  auto turned = clipping(*outer, {8, 50, 30, 24}, {0.3, 0.3, 0.8, 1}, 6);
  turned->setTransform(AffineTransform::rotation(0.4));
  turned->addSubview(coloured({15, -10, 30, 30}, {1, 0.5, 0, 1}));
  auto diagonal = View::make<DiagonalView>(Rect{10, 8, 36, 30});
  diagonal->setClipsToBounds(true);
  diagonal->setCornerRadius(9);
  diagonal->setAlpha(0.5);
  outer->addSubview(diagonal);
  auto faded = coloured({-6, 36, 30, 10}, {0.5, 0, 0.5, 1});
  faded->setAlpha(0.6);
  outer->addSubview(faded);

  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    const auto [cpu, gpu] = renderedBothWays(*root, scale, "nested_clips_gpu");
    const Difference d = compare(cpu, gpu);
    EXPECT_LT(d.meanAbsolute, 1.5);
    EXPECT_LT(d.pixelsOver, cpu.pixelWidth() * cpu.pixelHeight() / 50);
    struct Probe {
      Point at;
      Color color;
      const char* what;
    };
    for (const Probe& probe : {
             Probe{{113, 60}, {1, 1, 1, 1}, "the middle clip cut off by the outer one"},
             Probe{{108, 98}, {1, 1, 1, 1}, "the outer clip's rounded corner"},
             Probe{{100, 90}, {0.9, 0.1, 0.1, 1}, "the red view inside all three clips"},
             Probe{{7, 50}, {1, 1, 1, 1}, "the faded view cut off by the outer clip"},
         }) {
      const auto g = gpu.pixelAt(int(probe.at.x * scale), int(probe.at.y * scale));
      EXPECT_NEAR(g.r, probe.color.red * 255, 2) << probe.what;
      EXPECT_NEAR(g.g, probe.color.green * 255, 2) << probe.what;
      EXPECT_NEAR(g.b, probe.color.blue * 255, 2) << probe.what;
    }
  }
}

TEST_F(CompositorTest, ShadowsOfOpaqueAndFadedViewsFallWhereTheCpuRendererPutsThem) {
  auto root = coloured({0, 0, 120, 60}, {1, 1, 1, 1});
  struct Case {
    Rect frame;
    double alpha;
    const char* what;
  };
  const Case cases[] = {{{10, 10, 30, 30}, 1, "an opaque view"}, {{64, 10, 30, 30}, 0.7, "a faded view"}};
  for (const Case& c : cases) {
    auto box = coloured(c.frame, {0.2, 0.5, 0.9, 1});
    box->setAlpha(c.alpha);
    box->setShadowOpacity(1);
    box->setShadowRadius(4);
    box->setShadowOffset({6, 5});
    root->addSubview(box);
  }
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    const auto [cpu, gpu] = renderedBothWays(*root, scale, "shadows_gpu");
    const Difference d = compare(cpu, gpu);
    EXPECT_LT(d.meanAbsolute, 1.5);
    EXPECT_LT(d.pixelsOver, cpu.pixelWidth() * cpu.pixelHeight() / 50);
    for (const Case& c : cases) {
      // Beside the view's right and lower edges, where only its shadow falls.
      for (const Point at :
           {Point{c.frame.maxX() + 4, c.frame.midY() + 4}, Point{c.frame.midX() + 4, c.frame.maxY() + 4}}) {
        const auto expected = cpu.pixelAt(int(at.x * scale), int(at.y * scale));
        const auto drawn = gpu.pixelAt(int(at.x * scale), int(at.y * scale));
        EXPECT_LT(expected.r, 200) << c.what << ": the reference shows no shadow there";
        EXPECT_NEAR(drawn.r, expected.r, 8) << c.what;
        EXPECT_NEAR(drawn.b, expected.b, 8) << c.what;
      }
    }
  }
}

namespace {

// Mostly clear content, as an overlay over the canvas draws: an outline, a
// soft spot and a dot whose last column is the last of its tile, with a clear
// tile to its right.
class SparseView : public View {
 protected:
  using View::View;
  SparseView() = default;

 public:
  bool drawsContent() const override { return true; }
  void draw(graphics::GraphicsContext& context) override {
    context.setStrokeColor({0.1, 0.9, 0.3, 1});
    context.setLineWidth(2);
    context.strokeRect(bounds().insetBy(20.5, 14.5));
    context.setFillColor({0.9, 0.1, 0.6, 1});
    context.fillRect({60, 90, 4, 4});
    context.setFillColor({0.2, 0.3, 1, 0.4});
    context.fillEllipseInRect({150, 100, 30, 22});
  }
};

// The same pixels handed over as a texture, which the compositor draws whole.
class HandedOverView : public View {
 protected:
  using View::View;
  HandedOverView() = default;

 public:
  std::shared_ptr<gpu::Texture> texture;
  std::shared_ptr<gpu::Texture> contentTexture() const override { return texture; }
};

}  // namespace

// A backing store that is clear in places is drawn only where it can change
// a pixel; every frame is still the one drawing all of it gives, byte for
// byte, however the view is placed, faded, clipped or fitted.
TEST_F(CompositorTest, ClearPartsOfAViewLeftOutDrawAsTheWholeView) {
  struct Case {
    const char* what;
    double scale;
    std::function<void(View& sparse, View& parent)> place;
  };
  const Case cases[] = {
      {"placed as it is", 1, [](View&, View&) {}},
      {"at twice the scale", 2, [](View&, View&) {}},
      // The dot's tile ends where a run of the pass's cells does.
      {"with a tile's edge on a cell's", 1,
       [](View& v, View&) {
         v.setFrame({22, 24, 210, 160});
       }},
      {"at one and a half", 1.5, [](View&, View&) {}},
      {"turned", 1, [](View& v, View&) { v.setTransform(AffineTransform::rotation(0.3)); }},
      {"shrunk and moved", 2,
       [](View& v, View&) { v.setTransform(AffineTransform::scaling(0.7, 0.8).translatedBy(13.3, -7.6)); }},
      {"faded and clipped round", 1,
       [](View& v, View&) {
         v.setAlpha(0.6);
         v.setClipsToBounds(true);
         v.setCornerRadius(30);
       }},
      {"in a clipping parent", 2,
       [](View&, View& parent) {
         parent.setClipsToBounds(true);
         parent.setCornerRadius(25);
       }},
      {"centred in larger bounds", 1,
       [](View& v, View&) {
         v.setContentMode(ContentMode::Center);
         v.setBounds({0, 0, 230, 170});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto tree = [&](const std::shared_ptr<View>& overlay) {
      auto root = coloured({0, 0, 260, 200}, {0.95, 0.9, 0.8, 1});
      auto diagonal = View::make<DiagonalView>(Rect{0, 0, 260, 200});
      root->addSubview(diagonal);
      auto parent = coloured({10, 8, 240, 186}, {0.2, 0.25, 0.3, 0.5});
      root->addSubview(parent);
      overlay->setFrame({6, 6, 210, 160});
      parent->addSubview(overlay);
      c.place(*overlay, *parent);
      return root;
    };
    auto sparse = View::make<SparseView>(Rect{});
    const auto drawnInParts = compositor_->renderImage(*tree(sparse), c.scale);
    const std::vector<uint8_t> store = sparse->backingStore(c.scale).premultipliedPixels();
    auto handedOver = View::make<HandedOverView>(Rect{});
    const auto& image = sparse->backingStore(c.scale);
    handedOver->texture = compositor_->device()->newTexture({.width = uint32_t(image.pixelWidth()),
                                                             .height = uint32_t(image.pixelHeight()),
                                                             .usage = gpu::TextureUsage::ShaderRead,
                                                             .label = "whole content"});
    ASSERT_TRUE(handedOver->texture);
    handedOver->texture->replaceRegion({0, 0, uint32_t(image.pixelWidth()), uint32_t(image.pixelHeight())},
                                       store.data(), size_t(image.pixelWidth()) * 4);
    const auto drawnWhole = compositor_->renderImage(*tree(handedOver), c.scale);
    graphics::writePng(drawnInParts, testing::TempDir() + "clear_parts_left_out.png");
    ASSERT_EQ(drawnInParts.pixelWidth(), drawnWhole.pixelWidth());
    const Difference d = compare(drawnInParts, drawnWhole);
    EXPECT_EQ(d.largest, 0) << d.pixelsOver << " pixels differ, mean " << d.meanAbsolute;
    EXPECT_NE(compare(drawnWhole, compositor_->renderImage(*tree(View::make<View>(Rect{})), c.scale)).largest,
              0)
        << "the overlay shows nowhere";
  }
}

namespace {

// A canvas that shows the next texture of a ring each frame, as the editor's
// canvas does, with the block painted since the last one as its changed
// part.
class RingCanvas : public TextureView {
 protected:
  using TextureView::TextureView;
  RingCanvas() = default;

 public:
  static constexpr uint32_t kWidth = 200, kHeight = 150;

  bool setUp(const std::shared_ptr<gpu::Device>& device) {
    for (int y = 0; y < int(kHeight); ++y)
      for (int x = 0; x < int(kWidth); ++x)
        picture_.setPixelAt(x, y, {uint8_t(x), uint8_t(y), uint8_t(255 - x), 255});
    for (auto& texture : ring_) {
      texture = device->newTexture({.width = kWidth,
                                    .height = kHeight,
                                    .usage = gpu::TextureUsage::ShaderRead | gpu::TextureUsage::RenderTarget,
                                    .label = "ring canvas"});
      if (!texture) return false;
    }
    showNext(std::nullopt);
    return true;
  }
  // Paints a block of `side` texels at (x, y) and shows it.
  void paint(uint32_t x, uint32_t y, uint32_t side, graphics::Rgba8 colour) {
    for (uint32_t row = y; row < y + side; ++row)
      for (uint32_t column = x; column < x + side; ++column)
        picture_.setPixelAt(int(column), int(row), colour);
    showNext(gpu::Region{x, y, side, side});
  }

 private:
  void showNext(std::optional<gpu::Region> changed) {
    const auto& texture = ring_[next_++ % ring_.size()];
    const std::vector<uint8_t> pixels = picture_.premultipliedPixels();
    texture->replaceRegion({0, 0, kWidth, kHeight}, pixels.data(), kWidth * 4);
    showTexture(texture, changed);
  }

  Image picture_{int(kWidth), int(kHeight)};
  std::array<std::shared_ptr<gpu::Texture>, 3> ring_;
  size_t next_ = 0;
};

}  // namespace

// Frames drawn over the last one, where a canvas changes in a small block, a
// small view moves over it, a view's content is redrawn, a clear overlay
// over the whole window is drawn again with a dot that moves, a small
// bordered view (a loupe) comes and goes, and frosted bars lie over the
// changed blocks and away from them: each frame is the one a fresh
// compositor draws, byte for byte, and only a small part of the window is
// drawn again.
TEST_F(CompositorTest, FramesDrawnOverTheLastAreTheFullCompositeByteForByte) {
  for (const double scale : {1.0, 1.5}) {
    SCOPED_TRACE(scale);
    auto root = coloured({0, 0, 320, 240}, {0.95, 0.9, 0.8, 1});
    // Shown larger than its texture, so that each texel spreads over more
    // than a pixel.
    auto canvas = View::make<RingCanvas>(Rect{12, 10, 283, 211});
    ASSERT_TRUE(canvas->setUp(compositor_->device()));
    root->addSubview(canvas);
    auto diagonal = View::make<DiagonalView>(Rect{230, 150, 60, 60});
    root->addSubview(diagonal);
    auto overlay = coloured({20, 40, 24, 18}, {0.1, 0.2, 0.9, 0.7});
    overlay->setCornerRadius(5);
    root->addSubview(overlay);
    auto shadowed = coloured({250, 20, 30, 20}, {0.9, 0.9, 0.1, 1});
    shadowed->setShadowOpacity(0.6);
    shadowed->setShadowRadius(3);
    root->addSubview(shadowed);
    auto loupe = coloured({150, 100, 40, 40}, {0.3, 0.6, 0.3, 1});
    loupe->setCornerRadius(20);
    loupe->setBorderWidth(2);
    loupe->setBorderColor({1, 1, 1, 1});
    auto brushOutline = View::make<DotOverlay>(Rect{0, 0, 320, 240});
    root->addSubview(brushOutline);
    // Over the blocks painted below, and away from them.
    root->addSubview(View::make<VisualEffectView>(BlurEffectStyle::Light, Rect{60, 60, 120, 36}));
    root->addSubview(View::make<VisualEffectView>(BlurEffectStyle::Dark, Rect{0, 204, 320, 36}));
    const uint64_t windowPixels = uint64_t(std::ceil(320 * scale)) * uint64_t(std::ceil(240 * scale));
    for (int frame = 0; frame < 10; ++frame) {
      SCOPED_TRACE(frame);
      // Blocks along a diagonal, under the light bar for the middle frames.
      canvas->paint(30 + 12 * uint32_t(frame), 20 + 7 * uint32_t(frame), 5,
                    {uint8_t(25 * frame), 200, 40, 255});
      overlay->setCenter({overlay->center().x + 9, overlay->center().y + 4});
      brushOutline->dot = {brushOutline->dot.x + 13.3, brushOutline->dot.y + 5.1};
      brushOutline->setNeedsDisplay();
      if (frame == 6) {
        diagonal->mirrored = true;
        diagonal->setNeedsDisplay();
      }
      if (frame == 3) root->insertSubviewAtIndex(loupe, 3);
      if (frame == 7) loupe->removeFromSuperview();
      const Image drawnOver = compositor_->renderImage(*root, scale);
      const uint64_t redrawn = compositor_->redrawnPixels();
      const Image full = Compositor::create()->renderImage(*root, scale);
      ASSERT_EQ(drawnOver.pixelWidth(), full.pixelWidth());
      const Difference d = compare(drawnOver, full);
      EXPECT_EQ(d.largest, 0) << d.pixelsOver << " pixels differ, mean " << d.meanAbsolute;
      if (frame > 0) {
        EXPECT_LT(redrawn, windowPixels / 2);
      }
      if (d.largest != 0) graphics::writePng(drawnOver, testing::TempDir() + "drawn_over.png");
    }
    // Nothing changed: nothing is drawn again.
    compositor_->renderImage(*root, scale);
    EXPECT_EQ(compositor_->redrawnPixels(), 0u);
  }
}

namespace {

// A pane that shows what lies behind it blurred far wider than the frosted
// bars do, with nothing of its own over it.
class WideFrost : public View {
 protected:
  using View::View;
  WideFrost() = default;

 public:
  double backdropBlurSigma() const override { return 40; }
};

}  // namespace

// A canvas that changes in a block under one end of a wide frosted pane (or
// within its blur's reach) has the pane drawn again only around that block,
// as far as its blur spreads it, not across its width; every frame is still
// the one a fresh compositor draws, byte for byte.
TEST_F(CompositorTest, AChangeUnderOneEndOfAFrostedBarRedrawsOnlyThatEnd) {
  struct Pane {
    const char* what;
    std::function<std::shared_ptr<View>(Rect)> make;
  };
  const Pane panes[] = {
      {"a dark frosted bar",
       [](Rect frame) { return View::make<VisualEffectView>(BlurEffectStyle::Dark, frame); }},
      {"a wide-blurring pane", [](Rect frame) { return View::make<WideFrost>(frame); }},
  };
  struct Case {
    const char* what;
    uint32_t x, y;
    // Whether the pane's blur can take the block in at all.
    bool reachesThePane;
  };
  const Case cases[] = {
      {"under the pane's left end", 4, 118, true},
      {"under its right end", 184, 134, true},
      {"just above it, within the blur's reach", 96, 96, true},
      {"far above it", 60, 4, false},
  };
  for (const Pane& pane : panes) {
    for (const double scale : {1.0, 1.5}) {
      SCOPED_TRACE(pane.what);
      SCOPED_TRACE(scale);
      // Each texel of the canvas spreads over about five points.
      auto root = coloured({0, 0, 960, 240}, {0.95, 0.9, 0.8, 1});
      auto canvas = View::make<RingCanvas>(Rect{0, 0, 960, 240});
      ASSERT_TRUE(canvas->setUp(compositor_->device()));
      root->addSubview(canvas);
      const Rect bar{0, 180, 960, 44};
      root->addSubview(pane.make(bar));
      compositor_->renderImage(*root, scale);
      // What drawing the whole pane again draws.
      PassCells paneCells(uint32_t(std::ceil(960 * scale)), uint32_t(std::ceil(240 * scale)));
      paneCells.markPixels({bar.x() * scale, bar.y() * scale, bar.width() * scale, bar.height() * scale});
      const double panePixels = double(paneCells.pixelCount());
      for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        canvas->paint(c.x, c.y, 8, {250, 20, 200, 255});
        const Image drawnOver = compositor_->renderImage(*root, scale);
        const uint64_t redrawn = compositor_->redrawnPixels();
        const Image full = Compositor::create()->renderImage(*root, scale);
        const Difference d = compare(drawnOver, full);
        EXPECT_EQ(d.largest, 0) << d.pixelsOver << " pixels differ, mean " << d.meanAbsolute;
        EXPECT_GT(redrawn, 0u);
        EXPECT_LT(double(redrawn), panePixels / 2) << "the pane was drawn again across its width";
        if (!c.reachesThePane) {
          EXPECT_LT(double(redrawn), panePixels / 8);
        }
      }
    }
  }
}
