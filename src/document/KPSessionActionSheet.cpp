/*
 * Turns a list of choices into an action sheet and shows it over whichever controller is top-most
 * at that moment. confirm() is a fixed two-choice form of present(). The return value tells
 * whether the sheet was presented, not what was chosen; the answer comes through the callback of
 * the chosen action.
 */
#include "document/KPSessionActionSheet.h"

#include "platform/foundation/Log.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/View.h"

using namespace plat::ui;

bool KPSessionActionSheet::present(const std::string& title, const std::string& message,
                                   const std::vector<Choice>& choices, const std::shared_ptr<View>& source) {
  const auto presenter = ViewController::topMostController();
  if (!presenter) {
    plat::logWarning("No screen to ask \"{}\" on", title);
    return false;
  }
  auto sheet = AlertController::alertControllerWithTitleMessagePreferredStyle(
      title, message, AlertControllerStyle::ActionSheet);
  for (const auto& choice : choices) {
    // The callback is copied into the handler, so `choices` may go away once present() returns. An
    // empty callback is skipped, which lets a choice just close the sheet.
    sheet->addAction(AlertAction::actionWithTitleStyleHandler(choice.title, choice.style,
                                                              [action = choice.action](AlertAction&) {
                                                                if (action) action();
                                                              }));
  }
  // Without a source view the popover, where there is one, gets no anchor from here.
  if (const auto popover = sheet->popoverPresentationController(); popover && source) {
    popover->setSourceView(source);
    popover->setSourceRect(source->bounds());
  }
  return presenter->presentViewControllerAnimatedCompletion(sheet, true);
}

bool KPSessionActionSheet::confirm(const std::string& title, const std::string& message,
                                   const std::string& confirmTitle, std::function<void()> confirmed,
                                   const std::shared_ptr<View>& source) {
  // Cancel carries an empty callback, so choosing it runs nothing.
  return present(title, message,
                 {{"Cancel", AlertActionStyle::Cancel, {}},
                  {confirmTitle, AlertActionStyle::Destructive, std::move(confirmed)}},
                 source);
}
