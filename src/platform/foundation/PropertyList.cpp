/*
 * Turns property-list bytes into a Value tree and back, with libplist nodes as the step between.
 * Reading goes from file to bytes to nodes to Value; writing runs the other way and ends in
 * AtomicFile. A stage that fails gives an empty result and stops the ones after it, and the error
 * text the node converters fill ends up in the log.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PlistNode.h"

#include <cstdlib>
#include <string>

namespace plat {

std::optional<Value> PropertyList::read(const std::filesystem::path& path) {
  auto bytes = FileUtils::readFile(path, kMaxFileBytes);
  if (!bytes) return std::nullopt;
  auto value = readData(*bytes);
  // readData has already logged the reason; this second line adds the path, which readData never
  // sees.
  if (!value) logWarning("Property list {} is unreadable", path.string());
  return value;
}

std::optional<Value> PropertyList::readData(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > kMaxFileBytes) {
    logWarning("Property list data is empty or too large ({} bytes)", bytes.size());
    return std::nullopt;
  }
  std::string error;
  PlistNode root = parsePlistBytes(bytes, error);
  if (!root) {
    logWarning("Property list data is unusable: {}", error);
    return std::nullopt;
  }
  auto value = valueFromPlistNode(root.get(), error);
  if (!value) logWarning("Property list data is unusable: {}", error);
  return value;
}

std::optional<std::vector<std::uint8_t>> PropertyList::toData(const Value& value, Format format) {
  std::string error;
  PlistNode root = plistNodeFromValue(value, error);
  if (!root) {
    logError("Cannot make a property list: {}", error);
    return std::nullopt;
  }
  char* text = nullptr;
  uint32_t length = 0;
  if (format == Format::Xml) {
    plist_to_xml(root.get(), &text, &length);
  } else {
    plist_to_bin(root.get(), &text, &length);
  }
  if (text == nullptr) {
    logError("Cannot make a property list: the encoder failed");
    return std::nullopt;
  }
  // Copied before the free below: the buffer belongs to libplist and goes back through the free
  // function that matches its encoder.
  std::vector<std::uint8_t> bytes(text, text + length);
  if (format == Format::Xml) {
    plist_to_xml_free(text);
  } else {
    plist_to_bin_free(text);
  }
  return bytes;
}

bool PropertyList::write(const Value& value, const std::filesystem::path& path, Format format) {
  auto bytes = toData(value, format);
  return bytes && AtomicFile::write(path, *bytes);
}

}  // namespace plat
