#include "io/export/oZPSDSteppedWrite.h"

#include "io/export/oZPSD.h"
#include "platform/foundation/RunLoop.h"

namespace {

struct Run {
  std::shared_ptr<oZPSD> document;
  oZPSDSteppedWrite::Progress progress;
  oZPSDSteppedWrite::Completion done;
  double startTime = 0;
};

double now() {
  return plat::RunLoop::main().clock()->now();
}

// Posted tasks queue behind entries that are overdue, so a frame that fell
// due during a turn is drawn before the next turn starts.
void stepLater(std::shared_ptr<Run> run) {
  plat::RunLoop::main().perform([run = std::move(run)]() mutable {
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
  auto run = std::make_shared<Run>(Run{std::move(document), std::move(progress), std::move(done), now()});
  if (!run->document || !run->document->beginWriteToURL(file, preview)) {
    plat::RunLoop::main().perform([run] { run->done(false); });
    return;
  }
  stepLater(std::move(run));
}
