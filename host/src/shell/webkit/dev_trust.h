// Development builds only: lets the web view accept the sandbox's certificate, which is issued
// by a development CA that the system does not trust.
//
// WebKitGTK can only allow one specific certificate for a host, not a CA. So we connect to the
// service once, let GIO verify the presented chain against the development CA (and the host
// name), and allow exactly that verified certificate for that host. Nothing else is relaxed:
// any certificate the CA did not issue still fails in the web view. The CA comes compiled into
// the build (its PEM), never from a file, and only a loopback service is ever probed.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "core/error.h"

namespace tamwick {

struct HostPort {
    std::string host;
    int port;
};

// "https://host[:port]" -> host and port (443 by default); nothing for anything else.
std::optional<HostPort> parse_https_origin(const std::string& origin);

// True for localhost, 127.0.0.1 and [::1].
bool is_loopback_host(const std::string& host);

// Asynchronous, on the main loop. `done` gets nothing on success, else why the certificate was
// not trusted (not a loopback origin, the service is down, the chain does not verify, ...).
void trust_dev_certificate(WebKitWebContext* context, const std::string& ca_pem,
                           const std::string& origin, std::function<void(Status)> done);

}  // namespace tamwick
