#pragma once

// One session of the sessions grid: its thumbnail over a checkerboard, its
// size along the bottom, a "more" button for the session's operations and,
// in selection mode, a cover and a check mark on selected cells. A long
// press offers the same operations as a context menu.

#include <memory>
#include <string>

#include "platform/ui/Forward.h"
#include "uikit/KPThumbnailGridCell.h"

class KPSessionGridCellDelegate;

class KPSessionGridCell : public KPThumbnailGridCell {
 public:
  // Whether selection mode is on, for every cell.
  static void enableSelection(bool enable);
  static bool selectionEnabled();

  const std::string& session() const { return session_; }
  void setSession(std::string session) { session_ = std::move(session); }
  std::shared_ptr<KPSessionGridCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPSessionGridCellDelegate>& delegate) { delegate_ = delegate; }

  const std::shared_ptr<plat::ui::Label>& label() const { return label_; }
  const std::shared_ptr<plat::ui::Button>& moreButton() const { return moreButton_; }
  // The selection mark (shown while highlighted).
  const std::shared_ptr<plat::ui::ImageView>& selectedButton() const { return selectedButton_; }

  void setSelected(bool selected) override;
  // The context menu: "Duplicate", "Prune" (not for the current session)
  // and "Delete", each handed to the delegate.
  std::shared_ptr<plat::ui::ContextMenuConfiguration> contextMenuConfiguration(bool isCurrentSession);
  // The back-and-forth rotation of selection mode.
  void startWobble();
  void stopWobble();
  bool isWobbling() const;

 protected:
  explicit KPSessionGridCell(plat::Rect frame = {});
  // Builds the cell's subviews.
  void didMake() override;

 private:
  std::string session_;
  std::shared_ptr<plat::ui::Label> label_;
  std::shared_ptr<plat::ui::Button> moreButton_;
  std::shared_ptr<plat::ui::ImageView> selectedButton_;
  std::weak_ptr<KPSessionGridCellDelegate> delegate_;
};
