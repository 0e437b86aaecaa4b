// The certificates the HTTP client trusts: the system store, and in development builds one
// extra authority (the sandbox's) besides it, never instead of it.
#pragma once

#include <curl/curl.h>

#include <string>

namespace tamwick::http {

// The PEM text to hand libcurl: the system store followed by `extra_ca_file`. Empty when there
// is no extra file (libcurl then reads the system store itself) or it cannot be read, which is
// reported on stderr: the client then trusts the system store only.
std::string ca_bundle_with(const std::string& extra_ca_file);

// Every transfer of the host (the page's requests and the updater's downloads) checks the peer's
// certificate and host name, against `ca_bundle` (from ca_bundle_with) when it is not empty,
// else against the system store. libcurl does not copy the bundle: it must outlive `easy`.
void require_verified_tls(CURL* easy, const std::string& ca_bundle);

}  // namespace tamwick::http
