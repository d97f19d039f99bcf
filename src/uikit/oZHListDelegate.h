#pragma once

// The data source and listener of the horizontal list. numberOfItems and
// listViewItemSelected are required; the others have defaults that mean
// "not implemented" (an empty optional or a null view where the list's
// behaviour depends on it).

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

namespace plat::ui {
class View;
}
class oZHListView;

class oZHListDelegate {
 public:
  virtual ~oZHListDelegate() = default;

  virtual int numberOfItems(oZHListView& list) = 0;
  virtual void listViewItemSelected(oZHListView& list, int index) = 0;

  virtual std::optional<std::string> listViewTextAtIndex(oZHListView&, int) { return std::nullopt; }
  virtual bool shouldLabelBeAtTop(oZHListView&) { return false; }
  virtual std::shared_ptr<plat::ui::View> listViewCustomView(oZHListView&, int) { return nullptr; }
  virtual bool hasCoverView() { return false; }
  virtual float coverAlpha() { return 1; }
  virtual bool addPageCurlIndex(oZHListView&, int) { return false; }
  virtual bool listViewIsItemSelectable(oZHListView&, int) { return true; }
  virtual void listViewTextSelected(oZHListView&, int) {}
  virtual void listViewChangeSelectedCellIndexTo(oZHListView&, int /*from*/, int /*to*/) {}
  virtual std::optional<plat::graphics::Image> listViewImageAtIndex(oZHListView&, int) {
    return std::nullopt;
  }
  virtual float listViewCellAspectRatio(oZHListView&, int) { return 1; }
  virtual plat::graphics::Color listViewCellColor(oZHListView&, int) {
    return plat::graphics::Color::white();
  }
};
