#include "platform/foundation/CrashReporter.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"

#include <deque>
#include <mutex>
#include <string>

namespace fs = std::filesystem;

namespace plat {

namespace {

struct State {
  std::mutex mutex;
  Value keys = Value::dictionary();
  std::deque<std::string> lines;
};

State& state() {
  static State instance;
  return instance;
}

// Called with the mutex held, so that files are written in change order.
void persist(const State& s) {
  Value lines = Value::array();
  for (const std::string& line : s.lines) lines.push_back(line);
  Value report = Value::dictionary({{"keys", s.keys}, {"log", lines}});
  fs::path file = CrashReporter::reportFilePath();
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  // Written on every change, possibly every frame: skip the disk flushes.
  // The file is still whole when the process dies, which is what it is for.
  if (auto bytes = PropertyList::toData(report, PropertyList::Format::Xml)) {
    AtomicFile::write(file, *bytes, AtomicFile::Durability::CrashSafe);
  }
}

}  // namespace

fs::path CrashReporter::reportFilePath() {
  return Paths::libraryDirectory() / "Diagnostics" / "crashReport.plist";
}

void CrashReporter::setCustomKey(std::string_view key, const Value& value) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (value.isNull()) {
    if (ValueDictionary* keys = s.keys.getDictionary()) keys->erase(key);
  } else {
    s.keys[key] = value;
  }
  persist(s);
}

void CrashReporter::log(std::string_view line) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.lines.emplace_back(line);
  while (s.lines.size() > kMaxLogLines) s.lines.pop_front();
  persist(s);
}

Value CrashReporter::customKeys() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.keys;
}

void CrashReporter::resetForTesting() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.keys = Value::dictionary();
  s.lines.clear();
}

}  // namespace plat
