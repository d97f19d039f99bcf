/*
 * Registers the function that answers the layer panel's matching requests. The function holds its
 * own copy of the seed, since it is called after install() has returned.
 */
#include "colortools/KPColorMatchLink.h"

#include "classic/layers/KPLayerNeighbours.h"
#include "colortools/KPColorMatcher.h"

void KPColorMatchLink::install(std::optional<uint32_t> seed) {
  KPLayerNeighbours::setHistogramMatcher([seed](const std::shared_ptr<KPMetalImage>& source,
                                                const std::shared_ptr<KPMetalImage>& target,
                                                const std::shared_ptr<KPMetalImage>& output) {
    KPColorMatcher matcher(seed);
    return matcher.matchHistogramOfToTargetImageAndProduce(source, target, output);
  });
}
