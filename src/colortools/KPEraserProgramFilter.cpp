#include "colortools/KPEraserProgramFilter.h"

std::string KPEraserProgramFilter::getFragmentShader() const {
  return hasDrawnSelection() ? erasableShader() : erasableShader() + kWithoutEraserSuffix;
}

bool KPEraserProgramFilter::readsSelection() const {
  return lastFragmentShader() == erasableShader();
}
