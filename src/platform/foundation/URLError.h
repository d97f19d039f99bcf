#pragma once

// Why a data task failed, by kind, with a sentence fit to show the user.

#include <string>

namespace plat {

enum class URLErrorCode {
  Cancelled,
  TimedOut,
  BadURL,
  CannotFindHost,
  CannotConnectToHost,
  NetworkConnectionLost,
  SecureConnectionFailed,
  DataLengthExceedsMaximum,
  Unknown,
};

struct URLError {
  URLErrorCode code = URLErrorCode::Unknown;
  std::string message;

  // The standard sentence for `code`, followed by `detail` when given.
  static URLError make(URLErrorCode code, const std::string& detail = {});
  const std::string& localizedDescription() const { return message; }
};

}  // namespace plat
