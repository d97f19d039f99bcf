/*
 * Cuts a shader source into named pieces at its marker lines and serves them by name, splitting a
 * file once and keeping the result.
 */
#include "adjust/KPAdjustSnippets.h"

#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/foundation/Log.h"

// Generated from src/shaders by the build.
const std::map<std::string, std::string>& vorandelEmbeddedShaderSources();

namespace {

// A marker opens a line.
constexpr std::string_view kMarker = "\n//= ";
constexpr std::string_view kLike = " like ";

std::map<std::string, std::string> splitSnippets(const std::string& fileStem) {
  std::map<std::string, std::string> snippets;
  std::vector<std::pair<std::string, std::string>> aliases;
  const auto& sources = vorandelEmbeddedShaderSources();
  const auto file = sources.find(fileStem);
  if (file == sources.end()) return snippets;
  const std::string& text = file->second;
  // The marker includes the line break before it, so text ahead of the first marker belongs to no
  // snippet.
  size_t start = text.find(kMarker);
  while (start != std::string::npos) {
    const size_t nameEnd = text.find('\n', start + 1);
    if (nameEnd == std::string::npos) break;
    const std::string line = text.substr(start + kMarker.size(), nameEnd - start - kMarker.size());
    // The search starts on the name's own line break, because that break may already open the next
    // marker, as after a "like" line.
    const size_t next = text.find(kMarker, nameEnd);
    const size_t like = line.find(kLike);
    if (like == std::string::npos) {
      snippets[line] =
          text.substr(nameEnd + 1, (next == std::string::npos ? text.size() : next) - nameEnd - 1);
    } else {
      aliases.emplace_back(line.substr(0, like), line.substr(like + kLike.size()));
    }
    start = next;
  }
  // Aliases wait until all bodies are read, so an alias may stand above its original. One with an
  // unknown original is dropped and gets logged when asked for.
  for (const auto& [name, original] : aliases) {
    const auto found = snippets.find(original);
    if (found == snippets.end()) continue;
    std::string definition = found->second;
    // This is plain text replacement, so helper names that contain the original change too.
    for (size_t at = definition.find(original); at != std::string::npos; at = definition.find(original, at))
      definition.replace(at, original.size(), name);
    snippets[name] = std::move(definition);
  }
  return snippets;
}

}  // namespace

std::string KPAdjustSnippets::definitionNamed(const std::string& name, const std::string& file) {
  static std::mutex lock;
  static std::map<std::string, std::map<std::string, std::string>> files;
  // Held through the split, so two threads can't both fill the cache; the result is returned as a
  // copy.
  std::lock_guard guard(lock);
  auto split = files.find(file);
  if (split == files.end()) split = files.emplace(file, splitSnippets(file)).first;
  const auto found = split->second.find(name);
  if (found != split->second.end()) return found->second;
  plat::logError("src/shaders/{}.glsl has no shared function \"{}\"", file, name);
  return {};
}
