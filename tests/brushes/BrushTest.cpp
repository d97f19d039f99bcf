/*
 * Drops the shared tip and settings libraries after the engine's set-up and again before its
 * tear-down, so no instance carries over between tests, and reads whole files as text.
 */
#include "brushes/BrushTest.h"

#include <fstream>
#include <sstream>

#include "brushes/KPBrushSettingsLib.h"
#include "brushes/KPBrushTipLib.h"

namespace brushtest {

void BrushTest::SetUp() {
  EngineTest::SetUp();
  KPBrushTipLib::releaseSharedInstance();
  KPBrushSettingsLib::releaseSharedInstances();
}

void BrushTest::TearDown() {
  KPBrushTipLib::releaseSharedInstance();
  KPBrushSettingsLib::releaseSharedInstances();
  EngineTest::TearDown();
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace brushtest
