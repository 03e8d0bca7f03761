#pragma once
// libcurl helpers shared by the desktop implementations that make requests (and by the SDK's
// request runner). Interfaces never include this: it brings <curl/curl.h> with it.

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace platform {

/// curl_global_init, once per process, before any handle is made.
void EnsureCurl();

/// Restrict a handle to http and https, redirects included: outside input (URLs from servers)
/// must not reach file://, ftp:// or other schemes.
void RestrictToWeb(CURL* handle);

/// True when `url` parses and its scheme is http or https.
bool IsWebUrl(std::string_view url);

/// Host and port of an http(s) URL (default ports filled in); false when it doesn't parse.
bool SplitHostPort(std::string_view url, std::string& host, int& port);

}  // namespace platform
