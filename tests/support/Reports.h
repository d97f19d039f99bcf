#pragma once

// Reports of broken invariants and of GPU misuse in test programs.
//
// Every test program installs handlers (TestMain.cpp) that fail the running
// test on any report, so nothing a test provokes by accident goes unnoticed.
// A test that provokes a report on purpose holds an ExpectedReports while it
// does, and takes what it expected; whatever it did not take fails the test
// when the scope ends. Scopes nest: the innermost one collects (the GPU test
// fixtures hold one for the whole test as reports_).

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/GpuTypes.h"

namespace testsupport {

class ExpectedReports {
 public:
  ExpectedReports();
  ~ExpectedReports();
  ExpectedReports(const ExpectedReports&) = delete;
  ExpectedReports& operator=(const ExpectedReports&) = delete;

  // Removes the reports made at `where` (or with `code`) and answers how many
  // there were.
  int takeInvariant(std::string_view where);
  int takeValidation(plat::gpu::ValidationCode code);
  // The validation codes not taken yet, in the order they came.
  std::vector<plat::gpu::ValidationCode> validationCodes() const;
  // Drops every report not taken yet (for tests that only count misuse).
  void clear();

  // Called by the handlers; false when no scope is open.
  static bool recordInvariant(std::string_view where, std::string_view what);
  static bool recordValidation(plat::gpu::ValidationCode code, std::string_view message);

 private:
  struct Invariant {
    std::string where;
    std::string what;
  };
  struct Validation {
    plat::gpu::ValidationCode code;
    std::string message;
  };

  ExpectedReports* outer_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<Invariant> invariants_;
  std::vector<Validation> validations_;
};

// Installs the failing handlers; TestMain.cpp calls it once.
void installReportHandlers();

}  // namespace testsupport
