/*
 * Fetches the certificate that a loopback service presents, checks it against a development CA and
 * adds it to the web context as an exception for that host. trust_dev_certificate refuses bad
 * input at once; otherwise it starts one TLS connection and returns. GIO then calls
 * on_client_event as the connection advances, on_accept_certificate during the handshake and
 * on_connected at the end. The callbacks share one heap Probe, passed as a bare pointer and freed
 * by on_connected. Each path calls done once.
 */
#include "shell/webkit/dev_trust.h"

#include <gio/gio.h>

#include <charconv>

#include "shell/gobject_ptr.h"

namespace tamwick {

namespace {

// A service that does not answer must not hold up the window for long.
constexpr guint kProbeTimeoutSeconds = 3;

struct Probe {
    GObjectPtr<WebKitWebContext> context;
    GObjectPtr<GTlsCertificate> ca;
    GObjectPtr<GSocketConnectable> identity;
    std::string host;
    std::function<void(Status)> done;
};

// The chain is accepted only when it verifies against the development CA alone, for the
// service's own name.
gboolean on_accept_certificate(GTlsConnection*, GTlsCertificate* peer, GTlsCertificateFlags,
                               gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    // The result is a set of error flags, so zero means that no error was found. The flags GIO
    // passes in were worked out without the CA, so they cannot decide here.
    return g_tls_certificate_verify(peer, probe->identity.get(), probe->ca.get()) == 0;
}

// Takes the system store away from the TLS connection before its handshake, so nothing but
// the check above can accept the service's certificate.
void on_client_event(GSocketClient*, GSocketClientEvent event, GSocketConnectable*,
                     GIOStream* connection, gpointer data) {
    if (event != G_SOCKET_CLIENT_TLS_HANDSHAKING || !G_IS_TLS_CONNECTION(connection)) return;
    // Without a database GIO counts the issuer as unknown, and that error is what makes it emit
    // accept-certificate.
    g_tls_connection_set_database(G_TLS_CONNECTION(connection), nullptr);
    g_signal_connect(connection, "accept-certificate", G_CALLBACK(on_accept_certificate), data);
}

void on_connected(GObject* source, GAsyncResult* result, gpointer data) {
    // Declared first, the probe is destroyed last, after this function's references to the client
    // and the connection, on each return path.
    std::unique_ptr<Probe> probe(static_cast<Probe*>(data));
    // The client was made for this probe alone; its last reference goes with it.
    GObjectPtr<GSocketClient> client(G_SOCKET_CLIENT(source));
    GErrorPtr error;
    GObjectPtr<GSocketConnection> connection(
        g_socket_client_connect_to_host_finish(client.get(), result, out(error)));
    g_signal_handlers_disconnect_by_data(client.get(), probe.get());
    if (!connection) {
        probe->done(Error{error ? error->message : "connection failed"});
        return;
    }
    // With TLS on, the client can wrap the TLS stream in a GTcpWrapperConnection so that it still
    // returns a GSocketConnection; the certificate has to be read from the stream inside.
    GIOStream* base = G_IS_TCP_WRAPPER_CONNECTION(connection.get())
                          ? g_tcp_wrapper_connection_get_base_io_stream(
                                G_TCP_WRAPPER_CONNECTION(connection.get()))
                          : G_IO_STREAM(connection.get());
    g_signal_handlers_disconnect_by_data(base, probe.get());
    GTlsCertificate* peer = G_IS_TLS_CONNECTION(base)
                                ? g_tls_connection_get_peer_certificate(G_TLS_CONNECTION(base))
                                : nullptr;
    if (!peer) {
        probe->done(Error{"no certificate presented"});
        return;
    }
    // The exception must be in place before done runs, since the window loads its document from
    // that callback.
    webkit_web_context_allow_tls_certificate_for_host(probe->context.get(), peer,
                                                      probe->host.c_str());
    probe->done(std::nullopt);
}

}  // namespace

std::optional<HostPort> parse_https_origin(const std::string& origin) {
    constexpr std::string_view kScheme = "https://";
    std::string_view rest(origin);
    if (rest.substr(0, kScheme.size()) != kScheme) return std::nullopt;
    rest.remove_prefix(kScheme.size());
    if (rest.empty() || rest.find_first_of("/?#@") != std::string_view::npos) return std::nullopt;
    int port = 443;
    const auto colon = rest.rfind(':');
    const bool bracketed = !rest.empty() && rest.front() == '[';
    // Colons inside an IPv6 literal do not start a port. In [::1] the last colon is at 2, before
    // the bracket at 4, so the port stays 443; in [::1]:8443 it is at 5 and 8443 is read.
    if (colon != std::string_view::npos && (!bracketed || rest.find(']') < colon)) {
        std::string_view digits = rest.substr(colon + 1);
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        // The end check refuses trailing text such as 8443x; from_chars itself fails on an empty
        // port or one too large for int.
        if (ec != std::errc() || end != digits.data() + digits.size() || port <= 0 ||
            port > 65535) {
            return std::nullopt;
        }
        rest = rest.substr(0, colon);
    }
    if (rest.empty()) return std::nullopt;
    return HostPort{std::string(rest), port};
}

bool is_loopback_host(const std::string& host) {
    return host == "localhost" || host == "127.0.0.1" || host == "[::1]" || host == "::1";
}

// Refusals before the connection starts call done before this function returns; later outcomes
// arrive through on_connected.
void trust_dev_certificate(WebKitWebContext* context, const std::string& ca_pem,
                           const std::string& origin, std::function<void(Status)> done) {
    auto target = parse_https_origin(origin);
    if (!target) {
        done(Error{"not an https origin: " + origin});
        return;
    }
    if (!is_loopback_host(target->host)) {
        done(Error{"the development CA is trusted for a loopback service only, not " + origin});
        return;
    }
    GErrorPtr error;
    GObjectPtr<GTlsCertificate> ca(g_tls_certificate_new_from_pem(
        ca_pem.c_str(), static_cast<gssize>(ca_pem.size()), out(error)));
    if (!ca) {
        done(Error{error ? std::string(error->message) : "the development CA is not PEM"});
        return;
    }
    std::string host = target->host;
    // The identity takes the bare address, [::1] becoming ::1, while the connect call below keeps
    // the brackets that a host-and-port string needs for IPv6.
    if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
    GObjectPtr<GSocketConnectable> identity(
        g_network_address_new(host.c_str(), static_cast<guint16>(target->port)));
    auto* probe = new Probe{GObjectPtr<WebKitWebContext>(WEBKIT_WEB_CONTEXT(g_object_ref(context))),
                            std::move(ca), std::move(identity), host, std::move(done)};

    GSocketClient* client = g_socket_client_new();  // owned by on_connected from here
    g_socket_client_set_tls(client, TRUE);
    g_socket_client_set_timeout(client, kProbeTimeoutSeconds);
    g_socket_client_set_enable_proxy(client, FALSE);  // the service is local in development
    g_signal_connect(client, "event", G_CALLBACK(on_client_event), probe);
    g_socket_client_connect_to_host_async(client, target->host.c_str(),
                                          static_cast<guint16>(target->port), nullptr, on_connected,
                                          probe);
}

}  // namespace tamwick
