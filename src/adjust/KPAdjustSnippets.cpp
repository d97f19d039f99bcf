#include "adjust/KPAdjustSnippets.h"

#include <map>

#include "platform/foundation/Log.h"

// Generated from src/shaders by the build.
const std::map<std::string, std::string>& vorandelEmbeddedShaderSources();

namespace {

constexpr const char* kMarker = "//= ";

std::map<std::string, std::string> splitSnippets() {
  std::map<std::string, std::string> snippets;
  const auto& sources = vorandelEmbeddedShaderSources();
  const auto file = sources.find("adjust");
  if (file == sources.end()) return snippets;
  const std::string& text = file->second;
  size_t start = text.find(kMarker);
  while (start != std::string::npos) {
    const size_t nameEnd = text.find('\n', start);
    if (nameEnd == std::string::npos) break;
    const std::string name = text.substr(start + 4, nameEnd - start - 4);
    const size_t next = text.find(kMarker, nameEnd);
    snippets[name] = text.substr(nameEnd + 1, (next == std::string::npos ? text.size() : next) - nameEnd - 1);
    start = next;
  }
  return snippets;
}

}  // namespace

std::string KPAdjustSnippets::definitionNamed(const std::string& name) {
  static const std::map<std::string, std::string> snippets = splitSnippets();
  const auto found = snippets.find(name);
  if (found != snippets.end()) return found->second;
  plat::logError("src/shaders/adjust.glsl has no adjustment function \"{}\"", name);
  return {};
}
