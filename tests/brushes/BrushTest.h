#pragma once

// Tests of the brush engine: the engine fixture (a fresh data folder, so the
// tip and preset libraries start empty; the headless GPU with misuse
// reports failing the test), fresh shared libraries, and a parameter store
// of the test's own.

#include <filesystem>
#include <memory>
#include <string>

#include "features/oZFeatureSettingsStore.h"
#include "gpu/EngineTest.h"

namespace brushtest {

using enginetest::Rgba;

class BrushTest : public enginetest::EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::shared_ptr<oZFeatureSettingsStore> settings_ = std::make_shared<oZFeatureSettingsStore>();
};

// Three UUIDs in their stored form, for files placed by hand; the golden
// list holds the first two.
constexpr const char* kUuidA = "0A6F2C3B-5D41-4E2A-9F10-6B7C8D9E0F11";
constexpr const char* kUuidB = "1B7F3D4C-6E52-4F3B-8A21-7C8D9E0F1A22";
constexpr const char* kUuidC = "2C8A4E5D-7F63-4A4C-9B32-8D9E0F1A2B33";

// The whole file's bytes; empty when it cannot be read.
std::string fileText(const std::filesystem::path& path);

}  // namespace brushtest
