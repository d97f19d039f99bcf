#pragma once

// The thin wrapper through which the sessions screen talks to its grid: it
// builds the grid's list from the store and forwards edit mode, wobble,
// selection and deletion.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

class KPSession;
class KPSessionBrowserViewDelegate;
class KPSessionGridView;

class KPSessionBrowserView : public plat::ui::View {
 public:
  void setDelegate(const std::shared_ptr<KPSessionBrowserViewDelegate>& delegate);
  const std::shared_ptr<KPSessionGridView>& underlyingGridView() const { return mSessionGridView; }

  void enterEditMode(bool on);
  void showWobbleAnimation(bool on);
  std::vector<std::string> selectedSessions() const;
  // Both refresh the store's list from the disk and give the grid its new list.
  void deleteSelected();
  void resetAll();

 protected:
  // Builds the grid from the store's marked sessions.
  KPSessionBrowserView(plat::Rect frame, KPSession& store);

 private:
  void refreshList();

  KPSession& mSessions;
  std::shared_ptr<KPSessionGridView> mSessionGridView;
};
