/*
 * Splits marked GLSL text into named functions and hands them out by name from one map. addSource
 * cuts a file into shared code and sections in local variables, checks every name against the map,
 * and then stores one Function per variant. compileAll asks the stored functions to compile, while
 * makeFunction returns the stored object itself, so callers asking for one name share it. The
 * mutex guards the map, and the public methods take it themselves.
 */
#include "platform/gpu/ShaderLibrary.h"

#include <set>
#include <sstream>

#include "platform/foundation/Log.h"

namespace plat::gpu {

namespace {

// Counts only at the very start of a line. addSource drops it with substr(3), so its length and
// that number must change together.
constexpr const char* kMarker = "//!";

const char* stagePrelude(FunctionType type) {
  switch (type) {
    case FunctionType::Vertex:
      return "#define VORANDEL_VERTEX 1\n";
    case FunctionType::Fragment:
      // This text goes ahead of every fragment section, so a section must not declare these names
      // again. gl_FragCoord lies at pixel centres: 2.5 truncates to texel 2, the pixel being
      // drawn.
      return "#define VORANDEL_FRAGMENT 1\n"
             "layout(binding = 31) uniform sampler2D vorandelTargetTexture;\n"
             "vec4 vorandelTargetPixel() { return texelFetch(vorandelTargetTexture, ivec2(gl_FragCoord.xy), "
             "0); "
             "}\n";
    case FunctionType::Kernel:
      break;
  }
  return "#define VORANDEL_KERNEL 1\n";
}

// Leaves type as it was when the word is no known stage.
bool parseStage(const std::string& word, FunctionType& type) {
  if (word == "vertex")
    type = FunctionType::Vertex;
  else if (word == "fragment")
    type = FunctionType::Fragment;
  else if (word == "kernel")
    type = FunctionType::Kernel;
  else
    return false;
  return true;
}

// One function built from a section: its name and the macro defined for it
// alone (none for the section's own name).
struct Variant {
  std::string name;
  std::string macro;
};

struct Section {
  std::vector<Variant> functions;
  FunctionType type = FunctionType::Vertex;
  // One-based line in the source file where the body starts, used for the #line directive.
  int firstLine = 0;
  std::string body;
};

// A marker word naming a further function, "name:MACRO"; false when either
// half is empty.
bool parseVariant(const std::string& word, Variant& variant) {
  // Splits at the first colon. "plain:PLAIN" gives the name "plain" and the macro "PLAIN";
  // ":PLAIN" and "plain:" are refused.
  const size_t colon = word.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == word.size()) return false;
  variant = {word.substr(0, colon), word.substr(colon + 1)};
  return true;
}

}  // namespace

ShaderLibrary::ShaderLibrary(std::shared_ptr<GpuWorker> worker) : worker_(std::move(worker)) {}

bool ShaderLibrary::addSource(const std::string& fileName, const std::string& text, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  std::string shared;
  std::vector<Section> sections;
  int lineNumber = 0;
  while (std::getline(lines, line)) {
    ++lineNumber;
    if (line.rfind(kMarker, 0) == 0) {
      std::istringstream words(line.substr(3));
      std::string stage;
      std::string name;
      Section section;
      words >> stage >> name;
      bool wellFormed = parseStage(stage, section.type) && !name.empty();
      // The section's own name comes first, with an empty macro, so its text gets no extra
      // #define.
      section.functions.push_back({name, ""});
      // Stops at the first malformed word. The half-filled variant still pushed then does no harm,
      // since the section is dropped with the error return.
      for (std::string word; wellFormed && words >> word;) {
        Variant variant;
        wellFormed = parseVariant(word, variant);
        section.functions.push_back(std::move(variant));
      }
      if (!wellFormed) {
        error = fileName + ":" + std::to_string(lineNumber) + ": malformed function marker \"" + line + "\"";
        return false;
      }
      section.firstLine = lineNumber + 1;
      sections.push_back(std::move(section));
      continue;
    }
    (sections.empty() ? shared : sections.back().body) += line + "\n";
  }
  // Held from the name check to the last insertion, so no other thread can add one of these names
  // in between.
  std::lock_guard lock(mutex_);
  std::set<std::string> names;
  for (const auto& section : sections) {
    for (const auto& function : section.functions) {
      // The map catches names from earlier files, the set catches repeats within this file.
      // Nothing is stored until all names pass, which keeps a failed call without effect.
      if (functions_.count(function.name) || !names.insert(function.name).second) {
        error = fileName + ": function \"" + function.name + "\" is already in the library";
        return false;
      }
    }
  }
  for (const auto& section : sections) {
    for (const auto& function : section.functions) {
      std::string source = "#version 450 core\n";
      source += stagePrelude(section.type);
      // Must come before the shared code, or an #ifdef there would not see the macro.
      if (!function.macro.empty()) source += "#define " + function.macro + " 1\n";
      source += "#line 1\n" + shared + "#line " + std::to_string(section.firstLine) + "\n" + section.body;
      functions_[function.name] =
          std::make_shared<Function>(worker_, function.name, section.type, std::move(source));
    }
  }
  return true;
}

bool ShaderLibrary::addSources(const std::map<std::string, std::string>& files, std::string& error) {
  bool ok = true;
  for (const auto& [name, text] : files) {
    std::string message;
    // addSource locks the mutex itself, and std::mutex is not recursive, so it must not be held
    // here.
    if (addSource(name, text, message)) continue;
    ok = false;
    error += message + "\n";
  }
  return ok;
}

bool ShaderLibrary::compileAll(std::string& error) {
  std::vector<std::shared_ptr<Function>> functions;
  {
    // Only the pointers are copied under the lock. Compiling happens after it is released, so
    // lookups on other threads do not wait for the compiler.
    std::lock_guard lock(mutex_);
    for (const auto& entry : functions_) functions.push_back(entry.second);
  }
  bool ok = true;
  for (const auto& function : functions) {
    std::string message;
    if (function->compile(message)) continue;
    ok = false;
    error += function->name() + ": " + message;
  }
  return ok;
}

std::shared_ptr<Function> ShaderLibrary::makeFunction(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto found = functions_.find(name);
  if (found == functions_.end()) {
    logError("Shader library has no function \"{}\"", name);
    return nullptr;
  }
  return found->second;
}

bool ShaderLibrary::hasFunction(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return functions_.count(name) != 0;
}

// Names come out in the map's sorted order, not in the order they were added.
std::vector<std::string> ShaderLibrary::functionNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& entry : functions_) names.push_back(entry.first);
  return names;
}

}  // namespace plat::gpu
