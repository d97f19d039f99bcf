/*
 * Hands KPMTLFilter the name of its fragment shader and the context.
 */
#include "gpu/KPAlphaToWhiteFilter.h"

KPAlphaToWhiteFilter::KPAlphaToWhiteFilter(std::shared_ptr<KPMetalContext> context)
    : KPMTLFilter("filter_alpha_to_white_fragment_shader", "Alpha2Wht", std::move(context)) {}
