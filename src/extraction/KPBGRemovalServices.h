#pragma once

// The remote background-removal services: what each one's request looks
// like (fixed) and where it goes with which key (configuration, none by
// default). A service is usable only when both its address and its key are
// configured; the key is never written to a log.
//
// Configuration, read at each lookup so that a change takes effect on the
// next run: the environment variables VORANDEL_BG_REMOVAL_<n>_URL and
// VORANDEL_BG_REMOVAL_<n>_KEY (n = 1..5), else the JSON object
// "bgRemovalServices.json" in the data folder root, {"<n>": {"url": ...,
// "key": ...}}. The base address must be https, except towards the loopback
// host, because the key travels in a header. The variant without a key
// (the online mask) takes VORANDEL_MASK_ONLINE_URL or the member "online"'s
// "url" of the same file.

#include <cstdint>
#include <optional>
#include <string>

#include "core/KPBGRemovalType.h"

class KPBGRemovalServices {
 public:
  static constexpr const char* kConfigFileName = "bgRemovalServices.json";

  enum class AnswerForm { Image, JsonResultB64, JsonDataResultB64 };

  // The fixed part of one service's request and answer.
  struct Form {
    const char* keyHeader;
    const char* path;
    const char* imageField;
    AnswerForm answer;
    bool sendsAccept;
  };

  // A service ready to be called.
  struct Endpoint {
    std::string url;  // base address and the service's path
    std::string keyHeader;
    std::string key;
    std::string imageField;
  };

  // Nothing for None or a number outside 1..5.
  static std::optional<Form> formForType(int64_t type);
  // Nothing (and a log line without the key) when the service is not
  // configured completely or its address is refused.
  static std::optional<Endpoint> endpointForType(int64_t type);
  // The online mask's address and path; nothing when none is configured.
  static std::optional<std::string> maskOnlineURL();

  // http or https with a host; plain http only when `allowPlainHttp` or the
  // host is the loopback one.
  static bool isAcceptedBaseURL(const std::string& url, bool allowPlainHttp);
};
