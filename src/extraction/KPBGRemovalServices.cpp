/*
 * Joins the fixed request form of each numbered service with an address and a key read from the
 * environment or the configuration file. endpointForType() takes the row from kForms, reads both
 * values, checks the address and only then builds the full URL. maskOnlineURL() takes a similar
 * path without a key and with a looser address check. No value is kept between calls, and a failed
 * lookup comes back as an empty optional.
 */
#include "extraction/KPBGRemovalServices.h"

#include <array>
#include <cstdlib>

#include "core/oZCommon.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URLComponents.h"

namespace {

using Form = KPBGRemovalServices::Form;
using AnswerForm = KPBGRemovalServices::AnswerForm;

// A row's position is its service number less one, so type 3 reads the row at index 2. Reordering
// the rows would send requests in another service's form.
constexpr std::array<Form, 5> kForms{{
    {"API-KEY", "/v2.0/remove_image_background", "source_image_file", AnswerForm::Image, true},
    {"appkey", "/openapi/api/v1/matting/removebg", "content", AnswerForm::Image, true},
    {"x-api-key", "/v1/segment", "image_file", AnswerForm::JsonResultB64, true},
    {"x-api-key", "/remove-background/v1", "image_file", AnswerForm::Image, false},
    {"X-API-Key", "/v1.0/removebg", "image_file", AnswerForm::JsonDataResultB64, true},
}};

std::string environmentValue(const std::string& name) {
  // getenv() answers null for an unset variable, and a std::string must not be built from null.
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

// The member `field` of the member `entry` of the configuration file; empty
// when the file, the entry or the field is missing.
std::string fileValue(const std::string& entry, const char* field) {
  const auto path = oZCommon::getLibraryPathForFileForSession(KPBGRemovalServices::kConfigFileName, false);
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return "";
  const auto bytes = plat::FileUtils::readFile(path);
  if (!bytes) return "";
  const auto root =
      plat::Json::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  // Unreadable JSON, a root or section that is no object and a value that is no string all end as
  // an empty string, the same as a missing file.
  const plat::Value* section = root && root->isDictionary() ? root->find(entry) : nullptr;
  const plat::Value* value = section && section->isDictionary() ? section->find(field) : nullptr;
  return value && value->isString() ? value->asString() : "";
}

std::string configured(const std::string& variable, const std::string& entry, const char* field) {
  // A variable set to an empty text counts as unset. Address and key are looked up separately, so
  // one may come from the environment and the other from the file.
  std::string value = environmentValue(variable);
  return value.empty() ? fileValue(entry, field) : value;
}

// The host name of an authority ("user@host:port"), brackets kept for IPv6.
std::string hostName(std::string authority) {
  // Cutting after the last '@' comes first, so that "localhost@host:80" is judged as "host" and
  // not as the loopback name.
  if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  // An IPv6 address contains colons itself, so it is cut at its bracket: "[::1]:8080" gives
  // "[::1]". Without a closing bracket, npos + 1 wraps to 0 and the result is empty.
  if (authority.starts_with('[')) return authority.substr(0, authority.find(']') + 1);
  return authority.substr(0, authority.find(':'));
}

// The paths appended later begin with a slash, so the base must not end in one. A text of slashes
// alone becomes empty and then counts as not configured.
std::string withoutTrailingSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

std::optional<KPBGRemovalServices::Form> KPBGRemovalServices::formForType(int64_t type) {
  if (type < 1 || type > int64_t(kForms.size())) return std::nullopt;
  return kForms[size_t(type - 1)];
}

bool KPBGRemovalServices::isAcceptedBaseURL(const std::string& url, bool allowPlainHttp) {
  const plat::URLComponents components(url);
  if (!components.scheme() || components.host().empty()) return false;
  if (*components.scheme() == "https") return true;
  if (*components.scheme() != "http") return false;
  const std::string host = hostName(components.host());
  return allowPlainHttp || host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

std::optional<KPBGRemovalServices::Endpoint> KPBGRemovalServices::endpointForType(int64_t type) {
  const auto form = formForType(type);
  if (!form) return std::nullopt;
  const std::string number = std::to_string(type);
  const std::string prefix = "VORANDEL_BG_REMOVAL_" + number;
  const std::string base = withoutTrailingSlash(configured(prefix + "_URL", number, "url"));
  const std::string key = configured(prefix + "_KEY", number, "key");
  if (base.empty() || key.empty()) {
    plat::logWarning("Background removal service {} is not configured (address {}, key {})", type,
                     base.empty() ? "missing" : "set", key.empty() ? "missing" : "set");
    return std::nullopt;
  }
  if (!isAcceptedBaseURL(base, false)) {
    plat::logWarning("Background removal service {}: the address {} is refused (https only)", type, base);
    return std::nullopt;
  }
  return Endpoint{base + form->path, form->keyHeader, key, form->imageField};
}

std::optional<std::string> KPBGRemovalServices::maskOnlineURL() {
  const std::string base = withoutTrailingSlash(configured("VORANDEL_MASK_ONLINE_URL", "online", "url"));
  if (base.empty()) return std::nullopt;
  if (!isAcceptedBaseURL(base, true)) {
    plat::logWarning("The online mask's address {} is refused", base);
    return std::nullopt;
  }
  return base + "/removeBG";
}
