// The seam to the system credential store (Secret Service on Linux; the keychain or the
// credential manager elsewhere). One entry is addressed by a service and an account name; its
// secret is UTF-8 text. Failures come back as values carrying the store's own message, so that
// commands can pass them through unchanged.
#pragma once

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
    virtual ~CredentialStore() = default;

    // The entry's secret, byte for byte as saved, or NoEntry.
    virtual LoadResult load(const CredentialEntry& entry) = 0;

    // Adds the entry, or replaces the secret of the one that exists.
    virtual Status save(const CredentialEntry& entry, const std::string& secret) = 0;

    // Deletes the entry. An entry that does not exist is not an error.
    virtual Status remove(const CredentialEntry& entry) = 0;
};

// The platform's own store. Calls are synchronous and may block on the store's service.
std::unique_ptr<CredentialStore> make_system_credential_store();

}  // namespace tamwick
