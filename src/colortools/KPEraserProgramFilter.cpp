/*
 * Builds shader names from the selection state and the block's length.
 */
#include "colortools/KPEraserProgramFilter.h"

std::string KPEraserProgramFilter::getFragmentShader() const {
  return hasDrawnSelection() ? erasableShader() : erasableShader() + kWithoutEraserSuffix;
}

// Asks about the program last chosen, so the answer matches that choice even if the selection has
// changed since.
bool KPEraserProgramFilter::readsSelection() const {
  return lastFragmentShader() == erasableShader();
}

std::string KPEraserProgramFilter::getVertexShader() const {
  const std::string stage = isTypeProjected() ? "filter_projector_vertex_shader_type2_flat"
                                              : "filter_projector_vertex_shader_type1_flat";
  // A type 2 pass without a block gets "filter_projector_vertex_shader_type2_flat_base".
  return blockLength() == 0 ? stage + "_base" : stage + blockStageSuffix();
}
