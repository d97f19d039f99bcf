/*
 * Looks the shader snippet up by the name the concrete kind returns.
 */
#include "adjust/KPLayerAdjustKind.h"

#include "adjust/KPAdjustSnippets.h"

std::string KPLayerAdjustKind::getAdjustFunctionDefinition() const {
  return KPAdjustSnippets::definitionNamed(getAdjustFunctionName());
}
