/*
 * Converts between JSON text and Value by way of nlohmann's ordered_json tree, which keeps object
 * keys in order. Parsing builds the tree under a depth guard, then fromNode turns it into values;
 * serializing runs toNode and dumps the tree. Both walks are recursive and pass a failure up
 * through each level, so the caller gets a whole result or none.
 */
#include "platform/foundation/Json.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/Log.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <ctime>

namespace plat {

namespace {

using JsonNode = nlohmann::ordered_json;

std::string isoDate(const Date& date) {
  // Rounds down, so half a second before 1970 gives 1969-12-31T23:59:59Z and not
  // 1970-01-01T00:00:00Z.
  double unixTime = std::floor(date.unixSeconds());
  // Converting a NaN or an infinity to time_t is undefined, so such a date becomes an empty
  // string.
  if (!std::isfinite(unixTime)) return "";
  std::time_t seconds = static_cast<std::time_t>(unixTime);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return buffer;
}

bool toNode(const Value& value, JsonNode& node, std::string& error) {
  switch (value.type()) {
    case Value::Type::Null:
      node = nullptr;
      return true;
    case Value::Type::Bool:
      node = value.asBool();
      return true;
    case Value::Type::Integer:
      node = value.asInt();
      return true;
    case Value::Type::Real:
      // Refused here because the library would write null for it without complaint.
      if (!std::isfinite(value.asDouble())) {
        error = "a real that is not finite";
        return false;
      }
      node = value.asDouble();
      return true;
    case Value::Type::String:
      node = value.asString();
      return true;
    case Value::Type::Data:
      node = value.getData() ? Base64::encode(*value.getData()) : "";
      return true;
    case Value::Type::Date:
      node = isoDate(value.asDate());
      return true;
    case Value::Type::Array:
      node = JsonNode::array();
      for (const Value& item : value.getArray() ? *value.getArray() : Value::Array{}) {
        JsonNode child;
        if (!toNode(item, child, error)) return false;
        node.push_back(std::move(child));
      }
      return true;
    case Value::Type::Dictionary:
      node = JsonNode::object();
      if (const ValueDictionary* dictionary = value.getDictionary()) {
        for (const auto& [key, item] : *dictionary) {
          JsonNode child;
          if (!toNode(item, child, error)) return false;
          node[key] = std::move(child);
        }
      }
      return true;
  }
  return false;
}

std::optional<Value> fromNode(const JsonNode& node, int depth) {
  if (depth > Json::kMaxDepth) return std::nullopt;
  switch (node.type()) {
    case JsonNode::value_t::null:
      return Value();
    case JsonNode::value_t::boolean:
      return Value(node.get<bool>());
    case JsonNode::value_t::number_integer:
      return Value(node.get<std::int64_t>());
    case JsonNode::value_t::number_unsigned: {
      auto number = node.get<std::uint64_t>();
      // The parser marks whole numbers without a minus sign as unsigned, so 5 arrives here and
      // becomes an integer. 9223372036854775808 is one past INT64_MAX and becomes a real, which
      // can cost low digits.
      if (number > static_cast<std::uint64_t>(INT64_MAX)) return Value(static_cast<double>(number));
      return Value(static_cast<std::int64_t>(number));
    }
    case JsonNode::value_t::number_float:
      return Value(node.get<double>());
    case JsonNode::value_t::string:
      return Value(node.get_ref<const std::string&>());
    case JsonNode::value_t::array: {
      Value::Array array;
      array.reserve(node.size());
      for (const JsonNode& child : node) {
        auto item = fromNode(child, depth + 1);
        if (!item) return std::nullopt;
        array.push_back(std::move(*item));
      }
      return Value(std::move(array));
    }
    case JsonNode::value_t::object: {
      ValueDictionary dictionary;
      for (const auto& [key, child] : node.items()) {
        auto item = fromNode(child, depth + 1);
        if (!item) return std::nullopt;
        dictionary.set(key, std::move(*item));
      }
      return Value(std::move(dictionary));
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<Value> Json::parse(std::string_view text) {
  int depth = 0;
  bool tooDeep = false;
  // Refuses deep nesting while parsing, before any recursion over the tree.
  JsonNode::parser_callback_t guard = [&](int level, JsonNode::parse_event_t event, JsonNode&) {
    // `level` counts the enclosing containers, 0 for the outermost. tooDeep is never reset, so
    // later callbacks refuse as well and the tree stops growing.
    if (event == JsonNode::parse_event_t::object_start || event == JsonNode::parse_event_t::array_start) {
      depth = level;
      if (depth > kMaxDepth) tooDeep = true;
    }
    return !tooDeep;
  };
  // The final false turns exceptions off: bad text yields a discarded node.
  JsonNode node = JsonNode::parse(text.begin(), text.end(), guard, false);
  // Tested first, because refusing a container also leaves the node discarded, which would be
  // logged as invalid text.
  if (tooDeep) {
    logWarning("JSON text nested too deeply");
    return std::nullopt;
  }
  if (node.is_discarded()) {
    logWarning("JSON text is not valid");
    return std::nullopt;
  }
  // The guard measures only containers. A number inside an array at level 512 passes it, but
  // reaches fromNode at depth 513 and is refused here.
  auto value = fromNode(node, 0);
  if (!value) logWarning("JSON text nested too deeply");
  return value;
}

std::optional<std::string> Json::serialize(const Value& value, bool pretty) {
  JsonNode node;
  std::string error;
  if (!toNode(value, node, error)) {
    logError("Cannot write JSON: {}", error);
    return std::nullopt;
  }
  try {
    // An indent of -1 puts everything on one line. The replace handler writes invalid UTF-8 as
    // U+FFFD, where the default one would throw.
    return node.dump(pretty ? 2 : -1, ' ', false, JsonNode::error_handler_t::replace);
  } catch (const std::exception& exception) {
    logError("Cannot write JSON: {}", exception.what());
    return std::nullopt;
  }
}

}  // namespace plat
