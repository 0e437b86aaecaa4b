// The session vault: the signed-in session's JSON text, kept in the system credential store
// under one fixed entry so that a member stays signed in across restarts. The text is opaque
// here; it is never parsed, logged or written anywhere else.
#pragma once

#include "platform/credential_store.h"
#include "shell/router.h"

namespace tamwick {

// The vault's entry in the credential store.
inline constexpr const char* kSessionVaultService = "com.tamwick.desktop";
inline constexpr const char* kSessionVaultAccount = "v1-auth-session";

// Registers "load_auth_session", "save_auth_session" and "clear_auth_session". They run one at
// a time in the order they were called, each answering once when the store has answered,
// without holding up the main loop meanwhile. Call them on the main thread. `store` must
// outlive `router`'s use of them.
void register_session_vault(Router& router, CredentialStore& store);

}  // namespace tamwick
