#include "kova/main/KPToolSection.h"

#include "classic/KPFilterView.h"
#include "kova/panels/KPMainBottomBar.h"
#include "platform/graphics/Color.h"

KPToolSection::KPToolSection(ConstructionKey key, const std::shared_ptr<KPKovaViewController>& mainVC)
    : KPEditSection(key, mainVC),
      filterView_(plat::ui::View::make<KPFilterView>()),
      bottomPanelInternal_(plat::ui::ViewController::make<KPMainBottomBar>()) {
  filterView_->setBackgroundColor(plat::graphics::Color::clear());
  filterView_->setUserInteractionEnabled(false);
  filterView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                   plat::ui::AutoresizingFlexibleHeight);
}

KPToolSection::~KPToolSection() = default;

std::shared_ptr<plat::ui::View> KPToolSection::sectionView() const {
  return filterView_;
}

std::shared_ptr<plat::ui::ViewController> KPToolSection::bottomPanel() const {
  return bottomPanelInternal_;
}
