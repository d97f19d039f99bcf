#pragma once

// The root section of the Kova main screen (type editor): made on the
// screen's first layout and kept at the bottom of its section stack. Its
// overlay is a KPFilterView (clear, taking no touches) and its bottom panel
// the home bar. The features it runs, the home bar's choices and its context
// buttons are not part of it yet.

#include <memory>

#include "kova/main/KPEditSection.h"

class KPFilterView;
class KPMainBottomBar;

class KPToolSection : public KPEditSection {
 public:
  KPToolSection(ConstructionKey key, const std::shared_ptr<KPKovaViewController>& mainVC);
  ~KPToolSection() override;

  KPSectionType sectionType() const override { return KPSectionType::editor; }
  std::shared_ptr<plat::ui::View> sectionView() const override;
  std::shared_ptr<plat::ui::ViewController> bottomPanel() const override;

  const std::shared_ptr<KPFilterView>& filterView() const { return filterView_; }

 private:
  std::shared_ptr<KPFilterView> filterView_;
  std::shared_ptr<KPMainBottomBar> bottomPanelInternal_;
};
