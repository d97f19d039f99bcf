/*
 * Keeps a map of typed items in step with SDL's text clipboard. Reads go through refresh, which
 * replaces the map when the clipboard's text differs from lastClipboardText_. setItems stores a
 * new map, publishes its text and records the result, so the next refresh does not mistake it for
 * another program's.
 */
#include "platform/ui/SdlClipboardBackend.h"

#include <SDL2/SDL.h>

#include "platform/foundation/RunLoop.h"

namespace plat::ui {

namespace {

bool canUseSdl() {
  return RunLoop::main().isCurrentThread() && SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

std::string clipboardText() {
  char* text = SDL_GetClipboardText();
  std::string result = text ? text : "";
  SDL_free(text);
  return result;
}

std::vector<uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

}  // namespace

void SdlClipboardBackend::refresh() const {
  if (!canUseSdl()) return;
  const std::string text = clipboardText();
  if (text == lastClipboardText_) return;
  lastClipboardText_ = text;
  items_.clear();
  // A clipboard that has become empty clears the items too, and still counts as a change.
  if (!text.empty()) items_[kTextType] = bytesOf(text);
  ++changeCount_;
}

std::vector<std::string> SdlClipboardBackend::types() const {
  refresh();
  std::vector<std::string> types;
  for (const auto& [type, data] : items_) types.push_back(type);
  return types;
}

std::optional<std::vector<uint8_t>> SdlClipboardBackend::dataForType(const std::string& type) const {
  refresh();
  auto found = items_.find(type);
  if (found == items_.end()) return std::nullopt;
  return found->second;
}

// Text (or else the URI list) is what other programs see.
void SdlClipboardBackend::setItems(std::map<std::string, std::vector<uint8_t>> items) {
  items_ = std::move(items);
  ++changeCount_;
  // Stays empty when neither type is present, so publishing it replaces the clipboard's earlier
  // text.
  std::string shared;
  if (auto text = items_.find(kTextType); text != items_.end()) {
    shared.assign(text->second.begin(), text->second.end());
  } else if (auto uris = items_.find(kURIListType); uris != items_.end()) {
    shared.assign(uris->second.begin(), uris->second.end());
  }
  if (!canUseSdl()) return;
  SDL_SetClipboardText(shared.c_str());
  // Read back instead of copied from shared, because refresh compares against what SDL returns.
  lastClipboardText_ = clipboardText();
}

int64_t SdlClipboardBackend::changeCount() const {
  refresh();
  return changeCount_;
}

}  // namespace plat::ui
