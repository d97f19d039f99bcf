/*
 * Routes each invariant or GPU validation report either to the innermost open ExpectedReports or,
 * when none is open, straight to a test failure. Open scopes form a chain through outer_, with
 * gScope at its inner end. The handlers may run on other threads, so gScopeMutex guards the chain
 * and each scope's own mutex_ guards its lists. Where both are held, gScopeMutex is taken first,
 * and that order must stay to avoid deadlock.
 */
#include "support/Reports.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/Invariant.h"

namespace testsupport {
namespace {

std::mutex gScopeMutex;
ExpectedReports* gScope = nullptr;

template <typename List, typename Match>
int takeMatching(List& list, Match match) {
  // The stable partition keeps the remaining reports in arrival order, which validationCodes
  // relies on.
  const auto kept =
      std::stable_partition(list.begin(), list.end(), [&](const auto& item) { return !match(item); });
  const int taken = int(list.end() - kept);
  list.erase(kept, list.end());
  return taken;
}

}  // namespace

// Scopes must end in the reverse order of their creation, since the destructor simply puts outer_
// back as the current one.
ExpectedReports::ExpectedReports() {
  std::lock_guard lock(gScopeMutex);
  outer_ = gScope;
  gScope = this;
}

ExpectedReports::~ExpectedReports() {
  {
    // Unlinking comes first. The record functions hold gScopeMutex until their report is stored,
    // so once this block ends no report can still be on its way into this scope, and the lists
    // read below are final.
    std::lock_guard lock(gScopeMutex);
    gScope = outer_;
  }
  std::lock_guard lock(mutex_);
  for (const auto& report : invariants_)
    ADD_FAILURE() << "unexpected invariant report from " << report.where << ": " << report.what;
  for (const auto& report : validations_)
    ADD_FAILURE() << "unexpected GPU validation error " << plat::gpu::validationCodeName(report.code) << ": "
                  << report.message;
}

int ExpectedReports::takeInvariant(std::string_view where) {
  std::lock_guard lock(mutex_);
  return takeMatching(invariants_, [&](const Invariant& report) { return report.where == where; });
}

int ExpectedReports::takeValidation(plat::gpu::ValidationCode code) {
  std::lock_guard lock(mutex_);
  return takeMatching(validations_, [&](const Validation& report) { return report.code == code; });
}

std::vector<plat::gpu::ValidationCode> ExpectedReports::validationCodes() const {
  std::lock_guard lock(mutex_);
  std::vector<plat::gpu::ValidationCode> codes;
  for (const auto& report : validations_) codes.push_back(report.code);
  return codes;
}

void ExpectedReports::clear() {
  std::lock_guard lock(mutex_);
  invariants_.clear();
  validations_.clear();
}

bool ExpectedReports::recordInvariant(std::string_view where, std::string_view what) {
  std::lock_guard scopeLock(gScopeMutex);
  // False tells the handler that nobody collected the report, and the handler then fails the test
  // itself.
  if (!gScope) return false;
  std::lock_guard lock(gScope->mutex_);
  // The texts are copied because the views belong to the caller and the report outlives the call.
  gScope->invariants_.push_back({std::string(where), std::string(what)});
  return true;
}

bool ExpectedReports::recordValidation(plat::gpu::ValidationCode code, std::string_view message) {
  std::lock_guard scopeLock(gScopeMutex);
  if (!gScope) return false;
  std::lock_guard lock(gScope->mutex_);
  gScope->validations_.push_back({code, std::string(message)});
  return true;
}

void installReportHandlers() {
  plat::setInvariantHandler([](std::string_view where, std::string_view what) {
    if (!ExpectedReports::recordInvariant(where, what))
      ADD_FAILURE() << "invariant broken in " << where << ": " << what;
  });
  plat::gpu::setValidationEnabled(true);
  plat::gpu::setValidationHandler([](plat::gpu::ValidationCode code, std::string_view message) {
    if (!ExpectedReports::recordValidation(code, message))
      ADD_FAILURE() << "GPU validation error " << plat::gpu::validationCodeName(code) << ": " << message;
  });
}

}  // namespace testsupport
