#include "maskscreens/KPMaskItemLink.h"

#include <utility>

#include "classic/layers/KPLayerNeighbours.h"
#include "core/oZImage8Bit.h"
#include "maskscreens/oZMaskLibrary.h"

void KPMaskItemLink::install() {
  KPLayerNeighbours::setMaskItemLoader([](int32_t index) -> std::optional<KPLayerNeighbours::MaskItem> {
    // A fresh listing: the picker showed the library as it is now.
    oZMaskLibrary library;
    auto image = library.getFullImageAtIndex(index);
    std::shared_ptr<oZImage8Bit> mask = library.getMaskAtIndex(index);
    if (!image || !mask) return std::nullopt;
    return KPLayerNeighbours::MaskItem{std::move(*image), std::move(mask)};
  });
}
