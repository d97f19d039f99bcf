#pragma once

// Times a filter projector's pass as applying runs it (over the input into a
// target of its size), and the floor of that pass (one read of the input,
// one write), each waited for on every iteration.

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "gpu/KPFilterProjector.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/gpu/CommandBuffer.h"
#include "support/FloorPass.h"

namespace benchpass {

// One run of `pass` over `input` into `target`, placed pixel for pixel,
// waited for.
inline void runPassOnce(KPFilterProjector& pass, const std::shared_ptr<KPMetalImage>& input,
                        const std::shared_ptr<KPMetalImage>& target) {
  const auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
  pass.runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
      input, oZBlendInfoMakeDefault(), input->size(), input->size(), {0, 0}, 1, target, commandBuffer);
  commandBuffer->commit();
  commandBuffer->waitUntilCompleted();
}

// `drew`, when given, is asked once about the target after the untimed first
// run; false stops the benchmark with an error.
inline void timeApplyingPass(
    benchmark::State& state, KPFilterProjector& pass, const std::shared_ptr<KPMetalImage>& input,
    const std::function<bool(const std::shared_ptr<KPMetalImage>&)>& drew = nullptr) {
  pass.setApplying(true);
  const auto target =
      KPMetalImage::createWithSizeAndUsage(input->size(), KPMetalImage::kReadWriteRenderUsage);
  const auto run = [&] { runPassOnce(pass, input, target); };
  run();  // builds the program and the pass's first-render resources
  if (drew && !drew(target)) return state.SkipWithError("the pass did not draw what it should");
  for (auto _ : state) run();
}

inline void timeFloorPass(benchmark::State& state, const std::shared_ptr<KPMetalImage>& input) {
  const auto context = KPMetalContext::defaultContext();
  std::string error;
  const auto pass = benchfloor::FloorPass::create(context->device(), 1, error);
  if (!pass) return state.SkipWithError(error.c_str());
  const auto target = KPMetalImage::createWithSize(input->size());
  const auto run = [&] {
    const auto commandBuffer = context->newCommandBuffer();
    pass->encode(*commandBuffer, {input->texture()}, target->texture());
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
  };
  run();
  for (auto _ : state) run();
}

}  // namespace benchpass
