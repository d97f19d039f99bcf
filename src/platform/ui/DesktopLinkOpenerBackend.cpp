/*
 * Asks GIO whether a handler is registered for a link's scheme, and launches the default handler
 * for the whole URL.
 */
#include "platform/ui/DesktopLinkOpenerBackend.h"

#include <gio/gio.h>

#include <memory>

#include "platform/foundation/Log.h"
#include "platform/ui/LinkOpener.h"

namespace plat::ui {

namespace {

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

}  // namespace

bool DesktopLinkOpenerBackend::canOpenURL(const std::string& url) {
  const auto scheme = LinkOpener::schemeOfURL(url);
  if (!scheme) return false;
  // The returned reference belongs to the caller; with no handler it is null, and unique_ptr then
  // skips the unref.
  std::unique_ptr<GAppInfo, ObjectUnref> handler(g_app_info_get_default_for_uri_scheme(scheme->c_str()));
  return handler != nullptr;
}

bool DesktopLinkOpenerBackend::openURL(const std::string& url) {
  GError* rawError = nullptr;
  const bool launched = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &rawError);
  // GIO sets the error on failure and leaves it to the caller to free, so it is owned from here
  // on.
  std::unique_ptr<GError, ErrorFree> error(rawError);
  if (!launched) logWarning("No program took the link {}: {}", url, error ? error->message : "unknown error");
  return launched;
}

}  // namespace plat::ui
