#pragma once

// Decode functions of archivable classes, by the class name stored in
// archives. A class registers once (typically at start-up); registering a name
// again replaces its function. Safe from any thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

class Archivable;
class KeyedUnarchiver;

class ArchiveClassRegistry {
 public:
  // Reads the keys of one object from the unarchiver; nullptr (or a call to
  // KeyedUnarchiver::failWithError) when the keys do not make an object.
  using DecodeFunction = std::function<std::shared_ptr<Archivable>(KeyedUnarchiver&)>;

  static void registerClass(std::string className, DecodeFunction decode);
  // Empty when the class is unknown.
  static DecodeFunction decoderFor(std::string_view className);
};

}  // namespace plat
