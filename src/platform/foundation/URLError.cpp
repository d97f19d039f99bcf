/*
 * Turns an error code into a fixed English sentence and packs both into an error value, adding the
 * caller's detail in brackets.
 */
#include "platform/foundation/URLError.h"

namespace plat {
namespace {

const char* sentence(URLErrorCode code) {
  switch (code) {
    case URLErrorCode::Cancelled:
      return "The request was cancelled.";
    case URLErrorCode::TimedOut:
      return "The request timed out.";
    case URLErrorCode::BadURL:
      return "The address is not a valid web address.";
    case URLErrorCode::CannotFindHost:
      return "A server with that name could not be found.";
    case URLErrorCode::CannotConnectToHost:
      return "Could not connect to the server.";
    case URLErrorCode::NetworkConnectionLost:
      return "The network connection was lost.";
    case URLErrorCode::SecureConnectionFailed:
      return "A secure connection to the server could not be made.";
    case URLErrorCode::DataLengthExceedsMaximum:
      return "The answer is larger than the request allows.";
    // Unknown leaves the switch for the general sentence below, which also serves a value outside
    // the enumerators.
    case URLErrorCode::Unknown:
      break;
  }
  return "The request failed.";
}

}  // namespace

URLError URLError::make(URLErrorCode code, const std::string& detail) {
  std::string message = sentence(code);
  // The sentence keeps its full stop before the detail: TimedOut with "proxy" reads "The request
  // timed out. (proxy)".
  if (!detail.empty()) message += " (" + detail + ")";
  return URLError{code, std::move(message)};
}

}  // namespace plat
