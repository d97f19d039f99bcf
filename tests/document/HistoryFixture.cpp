/*
 * Support code for the history tests: a context that logs the calls it receives, and a fixture
 * that gives each test its own session folder, layer ID counter and history. Layers made here are
 * filled with a colour computed from layer ID and edit sequence, so a test can tell from one pixel
 * which version a layer shows. addLayer and editLayerPixels write a layer's version first and only
 * then record the step. SetUp has to point the paths at the test folder before anything resolves a
 * session file.
 */
#include "HistoryFixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/oZCommon.h"
#include "document/KPActionImageEdit.h"
#include "document/KPAddLayerAction.h"
#include "document/KPIDManager.h"
#include "document/KPLayer.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Paths.h"

namespace fs = std::filesystem;

namespace documenttest {

namespace {

constexpr int kSide = 8;

}  // namespace

// Logs entries such as "bake:5". The entry is added before the optional hook runs, so the hook can
// see the call that triggered it.
void RecordingContext::record(const char* what, const KPLayer& layer) {
  calls.push_back(std::string(what) + ":" + std::to_string(layer.layerID()));
  if (duringHook) duringHook();
}

bool RecordingContext::bakeSavedFilter(KPLayer& layer) {
  record("bake", layer);
  return true;
}

void RecordingContext::resetSavedFilter(KPLayer& layer) {
  record("resetFilter", layer);
}

void RecordingContext::renderLayerText(KPLayer& layer) {
  record("text", layer);
}

void RecordingContext::renderLayerShape(KPLayer& layer) {
  record("shape", layer);
}

void RecordingContext::activateAdjustParams(KPLayer& layer) {
  record("adjust", layer);
}

void HistoryFixture::SetUp() {
  plat::Paths::setDataDirectory(folder.path());
  oZCommon::setRedirectDir({});
  oZCommon::setSessionFolder("SESSION-H");
  // The folder path depends on the three settings above, so they must be made first.
  fs::create_directories(oZCommon::getLibraryFolder(true));
  KPIDManager::getIDManager().reset();
  history = std::make_unique<KPActionHistory>(context);
}

void HistoryFixture::TearDown() {
  // The history goes first, while the session paths it was created with are still in force.
  history.reset();
  KPIDManager::getIDManager().reset();
  oZCommon::setSessionFolder("");
  plat::Paths::setDataDirectory({});
}

bool HistoryFixture::gpuAvailable() {
  const auto metal = KPMetalContext::defaultContext();
  return metal && metal->device();
}

fs::path HistoryFixture::sessionFile(const std::string& name) {
  return oZCommon::getLibraryPathForFileForSession(name, true);
}

// Sorted because directory iteration has no fixed order and tests compare the whole list.
std::vector<std::string> HistoryFixture::sessionFiles() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(oZCommon::getLibraryFolder(true)))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A missing file gives an empty vector, not an error, because the iterators of an unopened stream
// are at their end from the start.
std::vector<uint8_t> HistoryFixture::historyBytes() {
  std::ifstream in(sessionFile(KPActionHistory::kFileName), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Layer 1 at sequence 2 gives red 20 + 40 = 60, green 20 + 60 = 80 and blue 200 - 170 = 30. One
// sequence step moves green by 30, or by 190 where it wraps, well beyond the tolerance of
// colourNear.
oZRGBAColor HistoryFixture::versionColour(int32_t layerID, int32_t editSequence) {
  return oZRGBAColor{{static_cast<uint8_t>(20 + (layerID * 40) % 220),
                      static_cast<uint8_t>(20 + (editSequence * 30) % 220),
                      static_cast<uint8_t>(200 - (layerID * 70 + editSequence * 50) % 180), 255}};
}

// Samples the centre pixel. Without an image or pixels the result is all zero; its alpha of 0
// cannot match a version colour, whose alpha is 255.
oZRGBAColor HistoryFixture::colourOf(const KPLayer& layer) {
  const auto pixels = layer.image() ? layer.image()->getPixelRepresentation() : nullptr;
  if (!pixels) return {};
  const uint8_t* p = pixels->getPixelY(pixels->width() / 2, pixels->height() / 2);
  return oZRGBAColor{{p[0], p[1], p[2], p[3]}};
}

// A difference of 6 per channel still passes and 7 fails.
bool HistoryFixture::colourNear(const oZRGBAColor& a, const oZRGBAColor& b) {
  for (size_t channel = 0; channel < 4; ++channel)
    if (std::abs(int(a.color[channel]) - int(b.color[channel])) > 6) return false;
  return true;
}

// ID and sequence must be set before the call, since they determine the colour. A failed assertion
// returns from this helper only; the caller carries on.
void HistoryFixture::writeVersion(KPLayer& layer) {
  oZImage pixels(kSide, kSide);
  pixels.fillWithColor(versionColour(layer.layerID(), layer.editSequence()));
  layer.updateTexture(KPMetalImage::createWithImage(pixels));
  ASSERT_TRUE(layer.serialize());
}

std::shared_ptr<KPLayer> HistoryFixture::addLayer(const oZBlendInfo& info) {
  oZImage pixels(kSide, kSide);
  // Black is just a placeholder; writeVersion replaces it with the version colour.
  pixels.fillWithColor(oZRGBAColor{{0, 0, 0, 255}});
  auto layer = KPLayer::initWithPixels(pixels);
  if (!layer) return nullptr;
  layer->setBlendInfo(info);
  writeVersion(*layer);
  context->stack.setCurrentLayerIndex(context->stack.addLayer(layer));
  history->addAction(std::make_shared<KPAddLayerAction>(*layer));
  context->stack.serialize();
  return layer;
}

void HistoryFixture::editLayerPixels(const std::shared_ptr<KPLayer>& layer, const std::string& name) {
  // Raised first so that the new pixels get the colour of the new version and the recorded step
  // carries its sequence. The placement is passed as both old and new because only pixels change.
  layer->setEditSequence(layer->editSequence() + 1);
  writeVersion(*layer);
  history->addAction(
      std::make_shared<KPActionImageEdit>(*layer, layer->blendInfo(), layer->blendInfo(), name));
}

}  // namespace documenttest
