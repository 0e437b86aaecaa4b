// The seam to the system credential store (Secret Service on Linux; the keychain or the
// credential manager elsewhere). One entry is addressed by a service and an account name; its
// secret is UTF-8 text. Failures come back as values carrying the store's own message, so that
// commands can pass them through unchanged.
//
// Calls are asynchronous: the store may have to ask the person (a locked keyring's password
// prompt), and the main loop must keep painting the window meanwhile.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/error.h"

namespace tamwick {

struct CredentialEntry {
    std::string service;
    std::string account;
};

// The store answered, and holds no entry for the service and account.
struct NoEntry {};

// A failure's message is the store's own text for it.
using LoadResult = std::variant<std::string, NoEntry, Error>;

class CredentialStore {
  public:
    using LoadDone = std::function<void(LoadResult)>;
    using Done = std::function<void(Status error)>;

    virtual ~CredentialStore() = default;

    // Each call starts one operation and calls its `done` exactly once, on the thread that
    // started it (whose main context must be running), possibly before the call returns.
    // Operations started together may run together; callers that need an order keep it.

    // The entry's secret, byte for byte as saved, or NoEntry.
    virtual void load(const CredentialEntry& entry, LoadDone done) = 0;

    // Adds the entry, or replaces the secret of the one that exists.
    virtual void save(const CredentialEntry& entry, const std::string& secret, Done done) = 0;

    // Deletes the entry. An entry that does not exist is not an error.
    virtual void remove(const CredentialEntry& entry, Done done) = 0;
};

// The platform's own store.
std::unique_ptr<CredentialStore> make_system_credential_store();

}  // namespace tamwick
