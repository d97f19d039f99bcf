/*
 * Runs dilation and erosion with a probe kernel on the GPU, choosing once per kernel the most
 * specialised method that fits it. The constructor sorts the probe into flat rectangle, flat shape
 * or weighted values and prepares passes accordingly. Encoding then tells the methods apart by
 * which members are set, and most of them hand the command buffer a closure that fetches its
 * programs when it runs. Two scratch textures carry results between the passes of a closure.
 * Shapes that fit no simpler method go to ShapeMorphology.
 */
#include "platform/gpu/Morphology.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/FragmentPass.h"
#include "platform/gpu/GlCommon.h"
#include "platform/gpu/KernelProgram.h"
#include "platform/gpu/MorphologyShaders.h"
#include "platform/gpu/ScratchTexture.h"
#include "platform/gpu/ShapeMorphology.h"
#include "platform/gpu/Texture.h"

namespace plat::gpu {

namespace {

// Neighbours outside the image are skipped, not clamped, because a repeated edge pixel would be
// paired with a weight meant for another position. The neutral value loses against ordinary
// pixels: eroding 0.5 with weight 0.25 gives min(1.0e30, 0.75) = 0.75.
const char* const kGeneralSource = R"(
layout(location = 0) uniform int erode;
vec4 neutral() { return erode == 1 ? vec4(1.0e30) : vec4(-1.0e30); }
vec4 combine(vec4 a, vec4 b) { return erode == 1 ? min(a, b) : max(a, b); }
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

// Up to this span a pass reading the whole window beats running extremes:
// on llvmpipe a running pass costs about as much as a direct pass of six
// reads, whatever its span (2048x2048 RGBA8: about 50 ms of CPU time against
// 25 ms plus 5.5 ms per read).
constexpr uint32_t kLongestDirectSpan = 5;

// Flat windows of up to this many pixels run as one pass reading each of
// them: every pass costs about as much as a dozen texel reads on llvmpipe.
constexpr size_t kLargestOnePassWindow = 15;

// Flat rectangles with both sides from 3 up to this run as a rows pass and a
// columns pass of four outputs per fragment and a pass putting the rows back
// in place: on llvmpipe that beats one pass over a 3x3 window and, up to
// here, the running extremes.
constexpr uint32_t kLongestGroupedSide = 15;

// OpenGL refuses a storage size of zero, hence the minimum of 16 bytes. The dynamic flag permits
// the upload that follows. The caller has to delete the buffer.
GLuint makeStorage(const void* data, size_t bytes) {
  GLuint buffer = 0;
  glCreateBuffers(1, &buffer);
  glNamedBufferStorage(buffer, GLsizeiptr(std::max<size_t>(bytes, 16)), nullptr, GL_DYNAMIC_STORAGE_BIT);
  if (bytes) glNamedBufferSubData(buffer, 0, GLsizeiptr(bytes), data);
  return buffer;
}

}  // namespace

// A side of 0 is refused with the even ones, since 0 % 2 is 0. Surplus probe values are accepted
// and cut off by the constructor.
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

// The first matching method wins. An all-zero 15x15 probe takes the grouped passes, 1x15 the
// single window pass and 17x3 the line steps. A 3x3 probe with ones in its corners keeps five
// pixels and also takes the window pass.
Morphology::Morphology(const std::shared_ptr<Device>& device, Operation operation, uint32_t width,
                       uint32_t height, std::vector<float> probe)
    : worker_(device->worker()),
      operation_(operation),
      width_(width),
      height_(height),
      probe_(std::move(probe)) {
  probe_.resize(size_t(width_) * height_);
  for (float value : probe_) {
    // A value other than 0 or 1, NaN included, clears both flags, while a 1 clears just
    // rectangle_, so a rectangle is also binary.
    binary_ = binary_ && (value == 0.0f || value == 1.0f);
    rectangle_ = rectangle_ && value == 0.0f;
  }
  std::vector<morphology::Offset> window;
  for (uint32_t y = 0; y < height_; ++y) {
    for (uint32_t x = 0; x < width_; ++x) {
      // Zeros mark the pixels that take part. For width 5 and x = 0 the unsigned difference 0 - 2
      // wraps around, and the conversion to int turns it into -2.
      if (probe_[size_t(y) * width_ + x] == 0.0f)
        window.push_back({int(x - width_ / 2), int(y - height_ / 2)});
    }
  }
  const bool groupedSides =
      width_ > 1 && height_ > 1 && width_ <= kLongestGroupedSide && height_ <= kLongestGroupedSide;
  if (rectangle_ && groupedSides) {
    prepareGroupedLines();
  } else if (binary_ && !window.empty() && window.size() <= kLargestOnePassWindow) {
    // Clamped reads need no inside test, but they are exact only for windows that pass
    // holdsBoxesToCentre; the last argument tells the shader which kind to use.
    windowPass_ =
        std::make_shared<FragmentPass>(worker_, "morphology window",
                                       morphology::windowSource(operation_ == Operation::Erode, window,
                                                                morphology::holdsBoxesToCentre(window)));
  } else if (rectangle_) {
    prepareLines();
  } else if (binary_ && !(morphology::holdsBoxesToCentre(window) && prepareRows())) {
    // prepareRows runs only after holdsBoxesToCentre has succeeded, because it relies on rows
    // without gaps. Shapes with too many kinds of row, or with an empty centre such as a large
    // ring, arrive here.
    prepareShape(device);
  } else {
    generalPass_ = std::make_shared<FragmentPass>(worker_, "morphology probe", kGeneralSource);
  }
  intermediate_ = std::make_shared<ScratchTexture>(worker_);
  levels_ = std::make_shared<ScratchTexture>(worker_);
}

Morphology::~Morphology() = default;

// A flat rectangle is separable: extremes along the rows, then down the columns of that result,
// equal those of the full window. An axis of span 1 adds nothing, so 1x17 gives one running step,
// and 17x3 a running and a direct one.
void Morphology::prepareLines() {
  const bool erode = operation_ == Operation::Erode;
  for (const bool horizontal : {true, false}) {
    const uint32_t span = horizontal ? width_ : height_;
    // A 1x1 window still needs one pass to copy the image.
    const bool copyNeeded = !horizontal && lineSteps_.empty();
    if (span == 1 && !copyNeeded) continue;
    LineStep step{horizontal, span, nullptr, nullptr};
    if (span <= kLongestDirectSpan) {
      std::vector<morphology::Offset> offsets;
      for (int offset = -int(span / 2); offset <= int(span / 2); ++offset) {
        offsets.push_back(horizontal ? morphology::Offset{offset, 0} : morphology::Offset{0, offset});
      }
      step.direct = std::make_shared<FragmentPass>(worker_, "morphology line",
                                                   morphology::windowSource(erode, offsets, true));
    } else {
      step.running = std::make_shared<KernelProgram>(worker_, "morphology running",
                                                     morphology::runningSource(erode, horizontal, int(span)));
    }
    lineSteps_.push_back(std::move(step));
  }
}

// The passes depend on one another's layout: the first packs neighbouring columns into layers, the
// second reads that packing and packs its output rows likewise, and the third undoes it.
void Morphology::prepareGroupedLines() {
  const bool erode = operation_ == Operation::Erode;
  groupedRows_ = std::make_shared<FragmentPass>(worker_, "morphology grouped rows",
                                                morphology::groupedLineSource(erode, true, int(width_)));
  groupedColumns_ = std::make_shared<FragmentPass>(worker_, "morphology grouped columns",
                                                   morphology::groupedLineSource(erode, false, int(height_)));
  ungroup_ = std::make_shared<FragmentPass>(worker_, "morphology ungroup", FragmentPass::kUngroupRowsSource);
}

// Describes each kernel row by its first and last zero and gives equal runs one index. A 7x7
// diamond has the runs 0..0, -1..1, -2..2 and -3..3, and runOf becomes 0, 1, 2, 3, 2, 1, 0. With
// more kinds than one pass can output, it returns false before changing a member.
bool Morphology::prepareRows() {
  std::vector<morphology::Run> runs;
  std::vector<int> runOf;
  for (uint32_t y = 0; y < height_; ++y) {
    int first = int(width_), last = -1;
    for (uint32_t x = 0; x < width_; ++x) {
      if (probe_[size_t(y) * width_ + x] != 0.0f) continue;
      first = std::min(first, int(x));
      last = int(x);
    }
    if (last < 0) {
      runOf.push_back(-1);
      continue;
    }
    const morphology::Run run{first - int(width_ / 2), last - int(width_ / 2)};
    auto same = [&](const morphology::Run& other) {
      return other.first == run.first && other.last == run.last;
    };
    auto found = std::find_if(runs.begin(), runs.end(), same);
    // Take the index before inserting: a new run gets runs.size(), the slot push_back is about to
    // fill, and push_back may invalidate the iterator.
    runOf.push_back(int(found - runs.begin()));
    if (found == runs.end()) runs.push_back(run);
  }
  if (runs.empty() || runs.size() > morphology::kMostRunsPerPass) return false;
  const bool erode = operation_ == Operation::Erode;
  rowRuns_ = int(runs.size());
  rowPass_ =
      std::make_shared<FragmentPass>(worker_, "morphology row runs", morphology::rowRunsSource(erode, runs));
  columnPass_ = std::make_shared<FragmentPass>(worker_, "morphology column",
                                               morphology::columnOfRunsSource(erode, runOf));
  return true;
}

void Morphology::prepareShape(const std::shared_ptr<Device>& device) {
  shape_ = ShapeMorphology::create(device, operation_ == Operation::Erode, {{width_, height_, probe_}});
}

// The order of the tests matters. Grouped and small rectangles also have rectangle_ set, and
// shapes with row passes also have binary_ set, so the more specific members are asked first.
// False means nothing was encoded.
bool Morphology::encode(const std::shared_ptr<CommandBuffer>& commandBuffer,
                        const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination) {
  if (!commandBuffer || !checkKernelTextures("Morphology", source, destination, true)) return false;
  commandBuffer->useTexture(source);
  if (groupedRows_) {
    encodeGroupedLines(commandBuffer, source, destination);
  } else if (windowPass_) {
    encodeWindow(commandBuffer, source, destination);
  } else if (rectangle_) {
    encodeLines(commandBuffer, source, destination);
  } else if (rowPass_) {
    encodeRows(commandBuffer, source, destination);
  } else if (binary_) {
    encodeShape(commandBuffer, source, destination);
  } else {
    encodeGeneral(commandBuffer, source, destination);
  }
  return true;
}

void Morphology::encodeWindow(const std::shared_ptr<CommandBuffer>& commandBuffer,
                              const std::shared_ptr<Texture>& source,
                              const std::shared_ptr<Texture>& destination) {
  // Captures shared pointers instead of this, so the work stays valid even if the Morphology is
  // destroyed before it runs.
  auto work = [pass = windowPass_, source, destination] {
    const GLuint program = pass->program();
    if (!program) return;
    glUseProgram(program);
    glBindTextureUnit(0, source->glName());
    glBindSampler(0, 0);
    FragmentPass::draw(destination->glName(), source->width(), source->height());
  };
  commandBuffer->encodeCustom(std::move(work), {destination});
}

void Morphology::encodeGroupedLines(const std::shared_ptr<CommandBuffer>& commandBuffer,
                                    const std::shared_ptr<Texture>& source,
                                    const std::shared_ptr<Texture>& destination) {
  auto work = [rows = groupedRows_, columns = groupedColumns_, ungroup = ungroup_, rowArray = intermediate_,
               columnArray = levels_, source, destination] {
    const GLuint rowsProgram = rows->program();
    const GLuint columnsProgram = columns->program();
    const GLuint ungroupProgram = ungroup->program();
    // Checking all programs before the first draw keeps a failed build from leaving the chain half
    // done.
    if (!rowsProgram || !columnsProgram || !ungroupProgram) return;
    const uint32_t n = FragmentPass::kGroupedOutputs;
    const uint32_t w = source->width(), h = source->height();
    // Rounds up: width 10 with four outputs needs 3 texels in 4 layers, leaving two spare columns.
    // Column x lies in texel x / 4 of layer x % 4. Two textures are needed because the columns
    // pass reads one while writing the other.
    const GLuint byRows = rowArray->ensure((w + n - 1) / n, h, source->pixelFormat(), n);
    const GLuint byColumns = columnArray->ensure(w, (h + n - 1) / n, destination->pixelFormat(), n);
    glBindSampler(0, 0);
    glUseProgram(rowsProgram);
    glBindTextureUnit(0, source->glName());
    FragmentPass::draw(byRows, (w + n - 1) / n, h, 0, int(n));
    glUseProgram(columnsProgram);
    glBindTextureUnit(0, byRows);
    FragmentPass::draw(byColumns, w, (h + n - 1) / n, 0, int(n));
    glUseProgram(ungroupProgram);
    glBindTextureUnit(0, byColumns);
    FragmentPass::draw(destination->glName(), w, h);
  };
  commandBuffer->encodeCustom(std::move(work), {destination});
}

void Morphology::encodeRows(const std::shared_ptr<CommandBuffer>& commandBuffer,
                            const std::shared_ptr<Texture>& source,
                            const std::shared_ptr<Texture>& destination) {
  auto work = [rows = rowPass_, column = columnPass_, array = levels_, count = rowRuns_, source,
               destination] {
    const GLuint rowProgram = rows->program();
    const GLuint columnProgram = column->program();
    if (!rowProgram || !columnProgram) return;
    const uint32_t w = source->width(), h = source->height();
    // Layer k receives the extremes over run k, the same index that runOf gives the column shader.
    const GLuint runs = array->ensure(w, h, source->pixelFormat(), uint32_t(count));
    glBindSampler(0, 0);
    glUseProgram(rowProgram);
    glBindTextureUnit(0, source->glName());
    FragmentPass::draw(runs, w, h, 0, count);
    glUseProgram(columnProgram);
    glBindTextureUnit(0, runs);
    FragmentPass::draw(destination->glName(), w, h);
  };
  commandBuffer->encodeCustom(std::move(work), {destination});
}

void Morphology::encodeLines(const std::shared_ptr<CommandBuffer>& commandBuffer,
                             const std::shared_ptr<Texture>& source,
                             const std::shared_ptr<Texture>& destination) {
  auto work = [steps = lineSteps_, intermediate = intermediate_, source, destination] {
    const uint32_t w = source->width(), h = source->height();
    std::vector<GLuint> programs;
    for (size_t index = 0; index < steps.size(); ++index) {
      const bool last = index + 1 == steps.size();
      // A running program is specific to the format of the image it writes, so this choice must
      // agree with the one made again in the drawing loop.
      const PixelFormat format = last ? destination->pixelFormat() : source->pixelFormat();
      programs.push_back(steps[index].direct ? steps[index].direct->program()
                                             : steps[index].running->program(format));
      if (!programs.back()) return;
    }
    glBindSampler(0, 0);
    GLuint from = source->glName();
    for (size_t index = 0; index < steps.size(); ++index) {
      const LineStep& step = steps[index];
      const bool last = index + 1 == steps.size();
      const PixelFormat format = last ? destination->pixelFormat() : source->pixelFormat();
      const GLuint program = programs[index];
      // One intermediate image is enough: there are at most two steps, and only the first of two
      // writes to it.
      const GLuint to = last ? destination->glName() : intermediate->ensure(w, h, format);
      glUseProgram(program);
      glBindTextureUnit(0, from);
      if (step.direct) {
        FragmentPass::draw(to, w, h);
      } else {
        glBindImageTexture(0, to, 0, GL_FALSE, 0, GL_WRITE_ONLY, gl::formatTriple(format).internalFormat);
        // One invocation handles a block of span pixels on one line. For a horizontal span of 17
        // on a 1920x1080 image, 113 groups cover the columns, as 112 would stop at 1904, while the
        // 1080 lines are divided by the group width.
        const uint32_t across = step.horizontal ? h : w;
        const uint32_t along = step.horizontal ? w : h;
        glDispatchCompute((across + morphology::kRunningGroupWidth - 1) / morphology::kRunningGroupWidth,
                          (along + step.span - 1) / step.span, 1);
        // Image stores do not become visible to later fetches by themselves; without the barrier
        // the next step could read old texels.
        glMemoryBarrier(GL_TEXTURE_FETCH_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
      }
      from = to;
    }
  };
  commandBuffer->encodeCustom(std::move(work), {destination});
}

void Morphology::encodeShape(const std::shared_ptr<CommandBuffer>& commandBuffer,
                             const std::shared_ptr<Texture>& source,
                             const std::shared_ptr<Texture>& destination) {
  if (shape_) shape_->encode(commandBuffer, source, {destination});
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
    // These locations, the buffer binding and the texture unit repeat the layout numbers in
    // kGeneralSource, so change both together. glUniform acts on the current program and must
    // follow glUseProgram.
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
