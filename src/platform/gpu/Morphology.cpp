#include "platform/gpu/Morphology.h"

#include "platform/foundation/Log.h"
#include "platform/gpu/FragmentPass.h"
#include "platform/gpu/GlCommon.h"
#include "platform/gpu/ScratchTexture.h"

namespace plat::gpu {

namespace {

const char* const kCommon = R"(
layout(location = 0) uniform int erode;
vec4 neutral() { return erode == 1 ? vec4(1.0e30) : vec4(-1.0e30); }
vec4 combine(vec4 a, vec4 b) { return erode == 1 ? min(a, b) : max(a, b); }
)";

// Level l of the array holds, at p, the extreme over 2^l pixels from p along
// `direction`, clipped to the image; built from level l - 1.
const char* const kLevelSource = R"(
layout(binding = 0) uniform sampler2DArray levels;
layout(location = 1) uniform ivec2 direction;
layout(location = 2) uniform int level;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  ivec2 q = p + direction * (1 << (level - 1));
  vec4 value = texelFetch(levels, ivec3(p, level - 1), 0);
  if (all(lessThan(q, textureSize(levels, 0).xy))) value = combine(value, texelFetch(levels, ivec3(q, level - 1), 0));
  result = value;
}
)";

// The extreme over a run [p + start, p + end], clipped to the image: two reads
// from the level whose span fits the clipped run.
const char* const kRunSource = R"(
layout(binding = 0) uniform sampler2DArray levels;
vec4 runExtreme(ivec2 p, ivec2 direction, int start, int end) {
  ivec2 size = textureSize(levels, 0).xy;
  int along = direction.x == 1 ? p.x : p.y;
  int length = direction.x == 1 ? size.x : size.y;
  int first = max(along + start, 0);
  int last = min(along + end, length - 1);
  if (first > last) return neutral();
  int level = findMSB(last - first + 1);
  int second = last - (1 << level) + 1;
  return combine(texelFetch(levels, ivec3(direction.x == 1 ? ivec2(first, p.y) : ivec2(p.x, first), level), 0),
                 texelFetch(levels, ivec3(direction.x == 1 ? ivec2(second, p.y) : ivec2(p.x, second), level), 0));
}
)";

// Rectangles: layer 0 is the source padded by the radius with the neutral
// value; layer l holds the extreme over 8^l pixels along `direction`.
const char* const kPadSource = R"(
layout(binding = 1) uniform sampler2D source;
layout(location = 1) uniform ivec2 direction;
layout(location = 2) uniform int radius;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy) - direction * radius;
  bool inside = all(greaterThanEqual(p, ivec2(0))) && all(lessThan(p, textureSize(source, 0)));
  result = inside ? texelFetch(source, p, 0) : neutral();
}
)";

const char* const kOctaveSource = R"(
layout(binding = 0) uniform sampler2DArray levels;
layout(location = 1) uniform ivec2 direction;
layout(location = 2) uniform int level;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  ivec2 size = textureSize(levels, 0).xy;
  int step = 1 << (3 * (level - 1));
  vec4 value = texelFetch(levels, ivec3(p, level - 1), 0);
  for (int k = 1; k < 8; ++k) {
    ivec2 q = p + direction * (k * step);
    if (all(lessThan(q, size))) value = combine(value, texelFetch(levels, ivec3(q, level - 1), 0));
  }
  result = value;
}
)";

// Output p covers padded [p, p + length): reads of the widest level that
// fits, the last one aligned with the run's end.
const char* const kPaddedRunSource = R"(
layout(binding = 0) uniform sampler2DArray levels;
layout(location = 1) uniform ivec2 direction;
layout(location = 2) uniform int level;
layout(location = 3) uniform int length;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  int span = 1 << (3 * level);
  vec4 value = texelFetch(levels, ivec3(p + direction * (length - span), level), 0);
  for (int offset = 0; offset < length - span; offset += span) {
    value = combine(value, texelFetch(levels, ivec3(p + direction * offset, level), 0));
  }
  result = value;
}
)";

const char* const kShapeSource = R"(
layout(std430, binding = 0) readonly buffer RowRuns { ivec2 rowRuns[]; };
layout(std430, binding = 1) readonly buffer Runs { ivec4 runs[]; };
layout(location = 4) uniform int kernelRows;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  int height = textureSize(levels, 0).y;
  int radius = kernelRows / 2;
  vec4 value = neutral();
  for (int row = 0; row < kernelRows; ++row) {
    int y = p.y + row - radius;
    if (y < 0 || y >= height) continue;
    ivec2 list = rowRuns[row];
    for (int r = list.x; r < list.x + list.y; ++r) {
      value = combine(value, runExtreme(ivec2(p.x, y), ivec2(1, 0), runs[r].x, runs[r].y));
    }
  }
  result = value;
}
)";

const char* const kGeneralSource = R"(
layout(binding = 1) uniform sampler2D source;
layout(std430, binding = 0) readonly buffer Probe { float probe[]; };
layout(location = 5) uniform ivec2 kernelSize;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  ivec2 size = textureSize(source, 0);
  ivec2 radius = kernelSize / 2;
  vec4 value = neutral();
  for (int j = 0; j < kernelSize.y; ++j) {
    for (int i = 0; i < kernelSize.x; ++i) {
      ivec2 q = p + ivec2(i, j) - radius;
      if (any(lessThan(q, ivec2(0))) || any(greaterThanEqual(q, size))) continue;
      float weight = probe[j * kernelSize.x + i];
      vec4 pixel = texelFetch(source, q, 0);
      value = combine(value, erode == 1 ? pixel + weight : pixel - weight);
    }
  }
  result = value;
}
)";

int floorLog2(int value) {
  int level = 0;
  while ((2 << level) <= value) ++level;
  return level;
}

Morphology::Run makeRun(int start, int end) {
  const int level = floorLog2(end - start + 1);
  return {start, end, 1 << level, level};
}

GLuint makeStorage(const void* data, size_t bytes) {
  GLuint buffer = 0;
  glCreateBuffers(1, &buffer);
  glNamedBufferStorage(buffer, GLsizeiptr(std::max<size_t>(bytes, 16)), nullptr, GL_DYNAMIC_STORAGE_BIT);
  if (bytes) glNamedBufferSubData(buffer, 0, GLsizeiptr(bytes), data);
  return buffer;
}

// Builds levels 1 ... top along `direction` over the image in layer 0.
void buildLevels(GLuint program, GLuint levels, uint32_t width, uint32_t height, int directionX, int top) {
  glUseProgram(program);
  glUniform2i(1, directionX, 1 - directionX);
  glBindTextureUnit(0, levels);
  for (int level = 1; level <= top; ++level) {
    glUniform1i(2, level);
    glTextureBarrier();
    FragmentPass::draw(levels, width, height, level);
  }
  glTextureBarrier();
}

void copyIntoLayer(GLuint from, GLuint levels, uint32_t width, uint32_t height) {
  glCopyImageSubData(from, GL_TEXTURE_2D, 0, 0, 0, 0, levels, GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, GLsizei(width),
                     GLsizei(height), 1);
}

}  // namespace

std::unique_ptr<Morphology> Morphology::create(const std::shared_ptr<Device>& device, Operation operation,
                                               uint32_t kernelWidth, uint32_t kernelHeight,
                                               std::vector<float> probe) {
  const bool oddSides = kernelWidth % 2 == 1 && kernelHeight % 2 == 1;
  if (!device || !oddSides || kernelWidth > kMaxSide || kernelHeight > kMaxSide ||
      probe.size() < size_t(kernelWidth) * kernelHeight) {
    logError("Morphology: kernel {}x{} with {} probe values refused (odd sides up to {})", kernelWidth,
             kernelHeight, probe.size(), kMaxSide);
    return nullptr;
  }
  return std::unique_ptr<Morphology>(
      new Morphology(device, operation, kernelWidth, kernelHeight, std::move(probe)));
}

Morphology::Morphology(const std::shared_ptr<Device>& device, Operation operation, uint32_t width,
                       uint32_t height, std::vector<float> probe)
    : worker_(device->worker()),
      operation_(operation),
      width_(width),
      height_(height),
      probe_(std::move(probe)) {
  probe_.resize(size_t(width_) * height_);
  for (float value : probe_) {
    binary_ = binary_ && (value == 0.0f || value == 1.0f);
    rectangle_ = rectangle_ && value == 0.0f;
  }
  findRuns();
  const std::string common = kCommon;
  levelPass_ = std::make_shared<FragmentPass>(worker_, "morphology levels", common + kLevelSource);
  padPass_ = std::make_shared<FragmentPass>(worker_, "morphology pad", common + kPadSource);
  octavePass_ = std::make_shared<FragmentPass>(worker_, "morphology octaves", common + kOctaveSource);
  paddedRunPass_ =
      std::make_shared<FragmentPass>(worker_, "morphology padded run", common + kPaddedRunSource);
  shapePass_ =
      std::make_shared<FragmentPass>(worker_, "morphology shape", common + kRunSource + kShapeSource);
  generalPass_ = std::make_shared<FragmentPass>(worker_, "morphology probe", common + kGeneralSource);
  levels_ = std::make_shared<ScratchTexture>(worker_);
  columnLevels_ = std::make_shared<ScratchTexture>(worker_);
  intermediate_ = std::make_shared<ScratchTexture>(worker_);
}

Morphology::~Morphology() = default;

void Morphology::findRuns() {
  const int radius = int(width_ / 2);
  for (uint32_t row = 0; row < height_; ++row) {
    rowRuns_.push_back(int32_t(runs_.size()));
    int32_t count = 0;
    for (uint32_t column = 0; column < width_;) {
      if (probe_[row * width_ + column] != 0.0f) {
        ++column;
        continue;
      }
      const uint32_t start = column;
      while (column < width_ && probe_[row * width_ + column] == 0.0f) ++column;
      runs_.push_back(makeRun(int(start) - radius, int(column) - 1 - radius));
      maxLevel_ = std::max(maxLevel_, runs_.back().level);
      ++count;
    }
    rowRuns_.push_back(count);
  }
}

bool Morphology::encode(const std::shared_ptr<CommandBuffer>& commandBuffer,
                        const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination) {
  if (!commandBuffer || !checkKernelTextures("Morphology", source, destination, true)) return false;
  commandBuffer->useTexture(source);
  if (rectangle_) {
    encodeLines(commandBuffer, source, destination);
  } else if (binary_) {
    encodeShape(commandBuffer, source, destination);
  } else {
    encodeGeneral(commandBuffer, source, destination);
  }
  return true;
}

void Morphology::encodeLines(const std::shared_ptr<CommandBuffer>& commandBuffer,
                             const std::shared_ptr<Texture>& source,
                             const std::shared_ptr<Texture>& destination) {
  const int erode = operation_ == Operation::Erode ? 1 : 0;
  auto work = [pad = padPass_, octave = octavePass_, run = paddedRunPass_, levels = levels_,
               columnLevels = columnLevels_, intermediate = intermediate_, source, destination, erode,
               rx = int(width_ / 2), ry = int(height_ / 2)] {
    const uint32_t w = source->width(), h = source->height();
    const PixelFormat format = source->pixelFormat();
    const GLuint padProgram = pad->program();
    const GLuint octaveProgram = octave->program();
    const GLuint runProgram = run->program();
    if (!padProgram || !octaveProgram || !runProgram) return;
    const GLuint middle = intermediate->ensure(w, h, format);
    glBindSampler(0, 0);
    glBindSampler(1, 0);
    const struct {
      GLuint from, to;
      int directionX, radius;
    } steps[2] = {{source->glName(), middle, 1, rx}, {middle, destination->glName(), 0, ry}};
    for (const auto& step : steps) {
      const int length = 2 * step.radius + 1;
      int top = 0;
      while (1 << (3 * (top + 1)) <= length) ++top;
      const uint32_t paddedW = w + (step.directionX ? 2u * uint32_t(step.radius) : 0u);
      const uint32_t paddedH = h + (step.directionX ? 0u : 2u * uint32_t(step.radius));
      auto& scratch = step.directionX ? levels : columnLevels;
      const GLuint array = scratch->ensure(paddedW, paddedH, format, uint32_t(top) + 1);
      glUseProgram(padProgram);
      glUniform1i(0, erode);
      glUniform2i(1, step.directionX, 1 - step.directionX);
      glUniform1i(2, step.radius);
      glBindTextureUnit(1, step.from);
      FragmentPass::draw(array, paddedW, paddedH, 0);
      glUseProgram(octaveProgram);
      glUniform1i(0, erode);
      glUniform2i(1, step.directionX, 1 - step.directionX);
      glBindTextureUnit(0, array);
      for (int level = 1; level <= top; ++level) {
        glUniform1i(2, level);
        glTextureBarrier();
        FragmentPass::draw(array, paddedW, paddedH, level);
      }
      glTextureBarrier();
      glUseProgram(runProgram);
      glUniform1i(0, erode);
      glUniform2i(1, step.directionX, 1 - step.directionX);
      glUniform1i(2, top);
      glUniform1i(3, length);
      FragmentPass::draw(step.to, w, h);
    }
  };
  commandBuffer->encodeCustom(std::move(work), {destination});
}

void Morphology::encodeShape(const std::shared_ptr<CommandBuffer>& commandBuffer,
                             const std::shared_ptr<Texture>& source,
                             const std::shared_ptr<Texture>& destination) {
  const int erode = operation_ == Operation::Erode ? 1 : 0;
  auto work = [levelPass = levelPass_, shapePass = shapePass_, levels = levels_, rowRuns = rowRuns_,
               runs = runs_, maxLevel = maxLevel_, source, destination, erode, rows = int(height_)] {
    const uint32_t w = source->width(), h = source->height();
    const GLuint levelProgram = levelPass->program();
    const GLuint shapeProgram = shapePass->program();
    if (!levelProgram || !shapeProgram) return;
    const GLuint array = levels->ensure(w, h, source->pixelFormat(), uint32_t(maxLevel) + 1);
    copyIntoLayer(source->glName(), array, w, h);
    glBindSampler(0, 0);
    glUseProgram(levelProgram);
    glUniform1i(0, erode);
    buildLevels(levelProgram, array, w, h, 1, maxLevel);
    const GLuint rowBuffer = makeStorage(rowRuns.data(), rowRuns.size() * sizeof(int32_t));
    const GLuint runBuffer = makeStorage(runs.data(), runs.size() * sizeof(Run));
    glUseProgram(shapeProgram);
    glUniform1i(0, erode);
    glUniform1i(4, rows);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, rowBuffer);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, runBuffer);
    glBindTextureUnit(0, array);
    FragmentPass::draw(destination->glName(), w, h);
    glDeleteBuffers(1, &rowBuffer);
    glDeleteBuffers(1, &runBuffer);
  };
  commandBuffer->encodeCustom(std::move(work), {destination});
}

void Morphology::encodeGeneral(const std::shared_ptr<CommandBuffer>& commandBuffer,
                               const std::shared_ptr<Texture>& source,
                               const std::shared_ptr<Texture>& destination) {
  const int erode = operation_ == Operation::Erode ? 1 : 0;
  auto work = [pass = generalPass_, probe = probe_, source, destination, erode, kw = width_, kh = height_] {
    const GLuint program = pass->program();
    if (!program) return;
    const GLuint probeBuffer = makeStorage(probe.data(), probe.size() * sizeof(float));
    glUseProgram(program);
    glUniform1i(0, erode);
    glUniform2i(5, GLint(kw), GLint(kh));
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, probeBuffer);
    glBindTextureUnit(1, source->glName());
    glBindSampler(1, 0);
    FragmentPass::draw(destination->glName(), source->width(), source->height());
    glDeleteBuffers(1, &probeBuffer);
  };
  commandBuffer->encodeCustom(std::move(work), {destination});
}

}  // namespace plat::gpu
