#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace testsupport {

// Gives every test a data folder no other test has used, under `root` (an
// IsolatedHome's folder). The folders stay until the program ends, so that
// work a test leaves running still finds its folder.
class FreshDataFolderPerTest : public ::testing::EmptyTestEventListener {
 public:
  explicit FreshDataFolderPerTest(std::filesystem::path root) : root_(std::move(root)) {}

  void OnTestStart(const ::testing::TestInfo& test) override;
  void OnTestEnd(const ::testing::TestInfo& test) override;

 private:
  std::filesystem::path root_;
  int started_ = 0;
};

}  // namespace testsupport
