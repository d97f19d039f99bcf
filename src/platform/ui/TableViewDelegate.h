#pragma once

#include <optional>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollViewDelegate.h"

namespace plat::ui {

class TableView;
class View;

// Every method is optional; no height means the table's own.
class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<double> tableViewHeightForHeaderInSection(TableView&, int64_t) {
    return std::nullopt;
  }
  // The section header (its first subview is the title label) before it shows.
  virtual void tableViewWillDisplayHeaderViewForSection(TableView&, View&, int64_t) {}
  virtual bool tableViewShouldSelectRowAtIndexPath(TableView&, const IndexPath&) { return true; }
  virtual void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath&) {}
  virtual void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
};

}  // namespace plat::ui
