#include "commands/session_vault.h"

#include <glib.h>

#include <string>
#include <variant>

#include "app/command_names.h"
#include "core/error_texts.h"

namespace tamwick {
namespace {

// Each call opens the entry afresh; nothing about it is cached between calls.
CredentialEntry vault_entry() { return {kSessionVaultService, kSessionVaultAccount}; }

// Unicode White_Space, so that a text of ideographic or no-break spaces counts as blank too.
bool is_white_space(gunichar c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool is_blank(const std::string& text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return false;
        if (!is_white_space(c)) return false;
        p = g_utf8_next_char(p);
    }
    return true;
}

CommandResult from_status(const Status& status) {
    if (status) return *status;
    return Json(nullptr);
}

void load_auth_session(CredentialStore& store, Reply& reply) {
    LoadResult loaded = store.load(vault_entry());
    if (auto* text = std::get_if<std::string>(&loaded)) {
        reply(Json(std::move(*text)));
    } else if (auto* error = std::get_if<Error>(&loaded)) {
        reply(std::move(*error));
    } else {
        reply(Json(nullptr));
    }
}

void save_auth_session(CredentialStore& store, const Json& args, Reply& reply) {
    // The router has checked the argument already; this only keeps a bad call from throwing.
    const auto found = args.is_object() ? args.find("sessionJson") : args.end();
    const std::string* session =
        found != args.end() ? found->get_ptr<const std::string*>() : nullptr;
    if (session == nullptr) {
        reply(Error{errors::missing_argument(commands::kSaveAuthSession, "sessionJson")});
        return;
    }
    if (is_blank(*session)) {
        reply(Error{errors::kEmptyAuthSession});
        return;
    }
    // Stored as given, not trimmed.
    reply(from_status(store.save(vault_entry(), *session)));
}

void clear_auth_session(CredentialStore& store, Reply& reply) {
    reply(from_status(store.remove(vault_entry())));
}

}  // namespace

void register_session_vault(Router& router, CredentialStore& store) {
    router.add({
        .name = commands::kLoadAuthSession,
        .args = {},
        .handler = [&store](const Json&, const Caller&,
                            Reply reply) { load_auth_session(store, reply); },
    });
    router.add({
        .name = commands::kSaveAuthSession,
        .args = {{.name = "sessionJson", .type = ArgType::kString, .required = true}},
        .handler = [&store](const Json& args, const Caller&,
                            Reply reply) { save_auth_session(store, args, reply); },
    });
    router.add({
        .name = commands::kClearAuthSession,
        .args = {},
        .handler = [&store](const Json&, const Caller&,
                            Reply reply) { clear_auth_session(store, reply); },
    });
}

}  // namespace tamwick
