/*
 * Runs the base pass with the copy fragment function, adding a mirrored quad and the channel mask.
 */
#include "gpu/KPMTLCopyFilter.h"

KPMTLCopyFilter::KPMTLCopyFilter(std::shared_ptr<KPMetalContext> context)
    : KPMTLCopyFilter("filter_copy_fragment_shader", std::move(context)) {}

KPMTLCopyFilter::KPMTLCopyFilter(const std::string& fragmentShader, std::shared_ptr<KPMetalContext> context)
    : KPMTLFilter(fragmentShader, "Copy", std::move(context)) {}

// The texture coordinates stay as they are, so moving the corners mirrors the picture: with flipH
// the top-left corner (-1, 1) goes to (1, 1) and carries the source's left edge to the right.
void KPMTLCopyFilter::mirrorQuad(Quad& vertices, bool flipH, bool flipV) {
  for (size_t i = 0; i < vertices.size(); i += 2) {
    if (flipH) vertices[i] = -vertices[i];
    if (flipV) vertices[i + 1] = -vertices[i + 1];
  }
}

void KPMTLCopyFilter::updateVertices(Quad& vertices) {
  mirrorQuad(vertices, flipH_, flipV_);
}

void KPMTLCopyFilter::updateUniforms(plat::gpu::RenderCommandEncoder& encoder) {
  const auto selection = channelSelection(channels_);
  encoder.setFragmentBytes(selection.data(), sizeof(selection), 0);
}
