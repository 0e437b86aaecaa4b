// A Secret Service of the test's own: a private D-Bus session bus and, on request, a
// gnome-keyring daemon with an unlocked default collection in a temporary home. Nothing of the
// user's session or keyring is touched. The process's DBUS_SESSION_BUS_ADDRESS points at the
// private bus while it runs, so libsecret must not have been used against another bus in
// between (each test undoes its own connection in stop()).
#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "shell/gobject_ptr.h"

namespace tamwick::testing {

class PrivateSecretService {
  public:
    PrivateSecretService() = default;
    PrivateSecretService(const PrivateSecretService&) = delete;
    PrivateSecretService& operator=(const PrivateSecretService&) = delete;
    ~PrivateSecretService() { stop(); }

    // Starts the bus, and the keyring when `with_keyring`. Answers why it could not.
    std::optional<std::string> start(bool with_keyring);

    // Points the session bus at a socket that does not exist: no bus at all.
    std::optional<std::string> start_without_bus();

    void stop();

    const std::string& bus_address() const { return bus_address_; }

  private:
    std::optional<std::string> make_temp_dir();
    std::optional<std::string> start_bus();
    std::optional<std::string> start_keyring();
    std::optional<std::string> wait_for_default_collection();
    std::optional<std::string> hold_session_connection();

    std::string dir_;
    std::string bus_address_;
    pid_t bus_pid_ = -1;
    pid_t keyring_pid_ = -1;
    GObjectPtr<GDBusConnection> session_;
    std::optional<std::string> saved_address_;
    bool env_changed_ = false;
};

}  // namespace tamwick::testing
