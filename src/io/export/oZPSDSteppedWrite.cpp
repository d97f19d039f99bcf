#include "io/export/oZPSDSteppedWrite.h"

#include "io/export/oZPSD.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"

namespace {

struct Run {
  std::shared_ptr<oZPSD> document;
  oZPSDSteppedWrite::Progress progress;
  oZPSDSteppedWrite::Completion done;
  double startTime = 0;
  std::filesystem::path file;
  plat::NotificationCenter::Observation quit;
};

// A quit ends the write where it stands: the document goes, and with it the
// temporary file, and no step, progress or completion follows. Otherwise the
// steps would go on whenever the shutdown lets the loop turn, and finish
// into a file and a share sheet that nobody sees.
void abandonAtQuit(const std::shared_ptr<Run>& run) {
  run->quit = plat::NotificationCenter::defaultCenter().addObserver(
      plat::ui::kApplicationWillTerminateNotification, nullptr,
      [weak = std::weak_ptr<Run>(run)](const plat::Notification&) {
        const auto abandoned = weak.lock();
        if (!abandoned || !abandoned->document) return;
        plat::logWarning("The program quits during the PSD write to {}; it is abandoned, and no file is made",
                         abandoned->file.string());
        abandoned->document.reset();
      });
}

double now() {
  return plat::RunLoop::main().clock()->now();
}

// Posted tasks queue behind entries that are overdue, so a frame that fell
// due during a turn is drawn before the next turn starts.
void stepLater(std::shared_ptr<Run> run) {
  plat::RunLoop::main().perform([run = std::move(run)]() mutable {
    if (!run->document) return;
    const double turnStart = now();
    oZPSD::StepResult result = oZPSD::StepResult::More;
    while (result == oZPSD::StepResult::More && now() - turnStart < oZPSDSteppedWrite::kTurnBudget)
      result = run->document->writeNextStep();
    if (result != oZPSD::StepResult::More) {
      run->done(result == oZPSD::StepResult::Written);
      return;
    }
    if (run->progress && now() - run->startTime >= oZPSDSteppedWrite::kProgressDelay)
      run->progress(run->document->progress());
    stepLater(std::move(run));
  });
}

}  // namespace

void oZPSDSteppedWrite::start(std::shared_ptr<oZPSD> document, const std::filesystem::path& file,
                              bool preview, Progress progress, Completion done) {
  auto run =
      std::make_shared<Run>(Run{std::move(document), std::move(progress), std::move(done), now(), file, {}});
  if (!run->document || !run->document->beginWriteToURL(file, preview)) {
    plat::RunLoop::main().perform([run] { run->done(false); });
    return;
  }
  abandonAtQuit(run);
  stepLater(std::move(run));
}
