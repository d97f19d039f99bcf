#include "platform/gpu/ShaderLibrary.h"

#include <sstream>

#include "platform/foundation/Log.h"

namespace plat::gpu {

namespace {

constexpr const char* kMarker = "//!";

const char* stagePrelude(FunctionType type) {
  switch (type) {
    case FunctionType::Vertex:
      return "#define VORANDEL_VERTEX 1\n";
    case FunctionType::Fragment:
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

struct Section {
  std::string name;
  FunctionType type = FunctionType::Vertex;
  int firstLine = 0;
  std::string body;
};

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
      Section section;
      words >> stage >> section.name;
      if (!parseStage(stage, section.type) || section.name.empty()) {
        error = fileName + ":" + std::to_string(lineNumber) + ": malformed function marker \"" + line + "\"";
        return false;
      }
      section.firstLine = lineNumber + 1;
      sections.push_back(std::move(section));
      continue;
    }
    (sections.empty() ? shared : sections.back().body) += line + "\n";
  }
  std::lock_guard lock(mutex_);
  for (const auto& section : sections) {
    if (functions_.count(section.name)) {
      error = fileName + ": function \"" + section.name + "\" is already in the library";
      return false;
    }
  }
  for (auto& section : sections) {
    std::string source = "#version 450 core\n";
    source += stagePrelude(section.type);
    source += "#line 1\n" + shared + "#line " + std::to_string(section.firstLine) + "\n" + section.body;
    functions_[section.name] =
        std::make_shared<Function>(worker_, section.name, section.type, std::move(source));
  }
  return true;
}

bool ShaderLibrary::addSources(const std::map<std::string, std::string>& files, std::string& error) {
  bool ok = true;
  for (const auto& [name, text] : files) {
    std::string message;
    if (addSource(name, text, message)) continue;
    ok = false;
    error += message + "\n";
  }
  return ok;
}

bool ShaderLibrary::compileAll(std::string& error) {
  std::vector<std::shared_ptr<Function>> functions;
  {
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

std::vector<std::string> ShaderLibrary::functionNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& entry : functions_) names.push_back(entry.first);
  return names;
}

}  // namespace plat::gpu
