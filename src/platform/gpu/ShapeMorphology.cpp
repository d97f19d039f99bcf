/*
 * Runs dilations or erosions by several shapes from one shared table of square extremes. create
 * checks the shapes, and the constructor turns each into a cover of squares with a pass of its
 * own. encode records one job that pads the source into layer 0, fills the higher layers in rising
 * order and then draws each shape into its destination. The square offsets are built into the
 * shape programs and count on the common padding, so radii, table size and programs must change
 * together.
 */
#include "platform/gpu/ShapeMorphology.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/FragmentPass.h"
#include "platform/gpu/GlCommon.h"
#include "platform/gpu/Morphology.h"
#include "platform/gpu/MorphologyShaders.h"
#include "platform/gpu/ScratchTexture.h"
#include "platform/gpu/Texture.h"

namespace plat::gpu {

namespace {

bool acceptable(const ShapeMorphology::Shape& shape) {
  // An odd side gives the shape a centre pixel. A side of 0 is even and so refused too.
  const auto oddUpToMax = [](uint32_t side) { return side % 2 == 1 && side <= Morphology::kMaxSide; };
  if (!oddUpToMax(shape.width) || !oddUpToMax(shape.height)) return false;
  const size_t count = size_t(shape.width) * shape.height;
  // A probe longer than the shape is accepted; the values past width times height are ignored.
  if (shape.probe.size() < count) return false;
  return std::all_of(shape.probe.begin(), shape.probe.begin() + ptrdiff_t(count),
                     [](float value) { return value == 0.0f || value == 1.0f; });
}

}  // namespace

std::unique_ptr<ShapeMorphology> ShapeMorphology::create(const std::shared_ptr<Device>& device, bool erode,
                                                         const std::vector<Shape>& shapes) {
  const auto refused = std::find_if_not(shapes.begin(), shapes.end(), acceptable);
  if (!device || shapes.empty() || refused != shapes.end()) {
    // The index is that of the first refused shape. It equals the number of shapes when none was
    // refused and the device is missing.
    logError("ShapeMorphology: {} shapes refused at shape {} (odd sides up to {}, probes of 0 and 1)",
             shapes.size(), refused - shapes.begin(), Morphology::kMaxSide);
    return nullptr;
  }
  return std::unique_ptr<ShapeMorphology>(new ShapeMorphology(device, erode, shapes));
}

// levels_ is made from worker_, which works because worker_ is declared first in the class.
ShapeMorphology::ShapeMorphology(const std::shared_ptr<Device>& device, bool erode,
                                 const std::vector<Shape>& shapes)
    : worker_(device->worker()), levels_(std::make_shared<ScratchTexture>(worker_)) {
  // A loop of its own, since the offsets below need the largest radii over all shapes. A side of 5
  // gives radius 2.
  for (const Shape& shape : shapes) {
    radiusX_ = std::max(radiusX_, int32_t(shape.width / 2));
    radiusY_ = std::max(radiusY_, int32_t(shape.height / 2));
  }
  for (const Shape& shape : shapes) {
    const int width = int(shape.width), height = int(shape.height);
    std::vector<bool> inside(size_t(width) * size_t(height));
    // Turns the probe round: 0 marks a pixel inside the shape.
    for (size_t index = 0; index < inside.size(); ++index) inside[index] = shape.probe[index] == 0.0f;
    auto squares = morphology::coverWithSquares(inside, width, height);
    // The table is padded by the largest radii: this shape's window starts
    // that much less its own radii from the output pixel.
    for (auto& square : squares) {
      // With a largest radius of 5 and a shape 5 wide (radius 2), each square moves 3 to the
      // right.
      square.x += radiusX_ - width / 2;
      square.y += radiusY_ - height / 2;
      // The table gets only as many layers as the largest square in use needs.
      maxLevel_ = std::max(maxLevel_, square.level);
    }
    shapePasses_.push_back(
        std::make_shared<FragmentPass>(worker_, "morphology shape", morphology::shapeSource(erode, squares)));
  }
  padPass_ = std::make_shared<FragmentPass>(worker_, "morphology pad",
                                            morphology::padSource(erode, radiusX_, radiusY_));
  levelPass_ = std::make_shared<FragmentPass>(worker_, "morphology levels", morphology::levelSource(erode));
}

ShapeMorphology::~ShapeMorphology() = default;

bool ShapeMorphology::encode(const std::shared_ptr<CommandBuffer>& commandBuffer,
                             const std::shared_ptr<Texture>& source,
                             const std::vector<std::shared_ptr<Texture>>& destinations) {
  if (!commandBuffer || destinations.size() != shapePasses_.size()) {
    logError("ShapeMorphology: {} destinations for {} shapes", destinations.size(), shapePasses_.size());
    return false;
  }
  // Every destination is checked before anything is encoded, so a refusal leaves the command
  // buffer untouched.
  for (const auto& destination : destinations)
    if (!checkKernelTextures("ShapeMorphology", source, destination, true)) return false;
  commandBuffer->useTexture(source);
  // Captures shared pointers and plain values instead of this, so the job does not depend on the
  // ShapeMorphology staying alive.
  auto work = [pad = padPass_, level = levelPass_, shapes = shapePasses_, levels = levels_, source,
               destinations, maxLevel = maxLevel_, padX = uint32_t(2 * radiusX_),
               padY = uint32_t(2 * radiusY_)] {
    const GLuint padProgram = pad->program();
    const GLuint levelProgram = level->program();
    if (!padProgram || !levelProgram) return;
    // The padding holds both sides: a source 100 wide with radius 3 gives a table 106 wide.
    const uint32_t w = source->width() + padX, h = source->height() + padY;
    // Levels run from 0 to maxLevel, hence the extra one. The count is at least 1, so ensure makes
    // an array even when only layer 0 is needed.
    const GLuint array = levels->ensure(w, h, source->pixelFormat(), uint32_t(maxLevel) + 1);
    // A bound sampler object would override the textures' own filter and wrap settings, so both
    // units are cleared.
    glBindSampler(0, 0);
    glBindSampler(1, 0);
    glUseProgram(padProgram);
    glBindTextureUnit(1, source->glName());
    FragmentPass::draw(array, w, h, 0);
    glUseProgram(levelProgram);
    glBindTextureUnit(0, array);
    for (int layer = 1; layer <= maxLevel; ++layer) {
      glUniform1i(1, layer);
      // The pass reads the array it also draws into. The barrier makes the texels of the previous
      // draw visible to the next one's fetches.
      glTextureBarrier();
      FragmentPass::draw(array, w, h, layer);
    }
    // The shape passes read the last layer written, which is the padded layer 0 when the loop
    // above did not run.
    glTextureBarrier();
    for (size_t index = 0; index < shapes.size(); ++index) {
      const GLuint shapeProgram = shapes[index]->program();
      // Shapes drawn before this one keep their results; this one and those after it are not
      // drawn.
      if (!shapeProgram) return;
      glUseProgram(shapeProgram);
      FragmentPass::draw(destinations[index]->glName(), source->width(), source->height());
    }
  };
  commandBuffer->encodeCustom(std::move(work), destinations);
  return true;
}

}  // namespace plat::gpu
