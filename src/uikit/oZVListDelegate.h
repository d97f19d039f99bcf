#pragma once

// The data source and listener of the vertical list. numberOfItems is
// required; every other operation has a default that means "not
// implemented" where the list's behaviour depends on it (an empty optional
// or a null view), and handlesMoveCell tells whether the host takes moves,
// which is what offers reordering at all.

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace plat::ui {
class View;
}
class oZVListView;
class oZVListCell;

class oZVListDelegate {
 public:
  virtual ~oZVListDelegate() = default;

  virtual int numberOfItems(oZVListView& list) = 0;
  virtual std::optional<std::string> listViewTextAtIndex(oZVListView&, int) { return std::nullopt; }
  virtual std::optional<plat::graphics::Image> listViewImageAtIndex(oZVListView&, int) {
    return std::nullopt;
  }
  // Asked while a cell is built; the list shows no selection image.
  virtual std::optional<plat::graphics::Image> listViewSelectionImageAtIndex(oZVListView&, int) {
    return std::nullopt;
  }
  virtual void listViewItemSelected(oZVListView&, int) {}
  virtual void listViewItemTapped(oZVListView&, int) {}
  virtual float listViewCellAspectRatio(oZVListView&, int) { return 1; }
  virtual plat::graphics::Color listViewCellColor(oZVListView&, int) {
    return plat::graphics::Color::white();
  }
  virtual std::shared_ptr<plat::ui::View> listViewCustomView(oZVListView&, int) { return nullptr; }
  virtual std::shared_ptr<plat::ui::View> listViewCustomSelectionView(oZVListView&, int) { return nullptr; }
  // Not consulted by the vertical list; the horizontal list asks its own.
  virtual bool hasCoverView() { return false; }
  virtual float coverAlpha() { return 1; }
  virtual bool addPageCurlIndex(oZVListView&, int) { return false; }
  virtual bool shouldLabelBeAtTop(oZVListView&) { return false; }

  virtual bool listViewIsItemSelectable(oZVListView&, int) { return true; }
  virtual bool handlesMoveCell() const { return false; }
  virtual void listViewMoveCellFromIndexToIndex(oZVListView&, int /*from*/, int /*to*/) {}
  virtual void listViewCustomizeCellAtIndex(oZVListView&, oZVListCell&, int) {}
  // The point is in the cell's coordinates.
  virtual bool listViewIgnoreTouchAtPointAtIndex(oZVListView&, plat::Point, int) { return false; }
  virtual double listViewImageScaleAt(oZVListView&, int) { return 1; }
  virtual void listViewWillBeginDrag(oZVListView&, int) {}
};
