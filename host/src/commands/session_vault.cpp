#include "commands/session_vault.h"

#include <glib.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "core/error_texts.h"
#include "shell/command_names.h"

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

// The vault's calls, one at a time in the order they came: a save followed at once by a clear
// must end with nothing stored, which two store operations running together could not promise.
// Main thread only, like the command calls themselves.
class VaultQueue : public std::enable_shared_from_this<VaultQueue> {
  public:
    // An operation calls `finished` once, when its store call has answered.
    using Operation = std::function<void(std::function<void()> finished)>;

    void push(Operation operation) {
        waiting_.push_back(std::move(operation));
        run_waiting();
    }

  private:
    void run_waiting() {
        // An operation that finishes before its call returns is picked up by this loop rather
        // than by a nested one.
        if (draining_) return;
        draining_ = true;
        while (!running_ && !waiting_.empty()) {
            Operation next = std::move(waiting_.front());
            waiting_.pop_front();
            running_ = true;
            // The answer may come after the router has gone; the queue stays until it has.
            next([self = shared_from_this()] {
                self->running_ = false;
                self->run_waiting();
            });
        }
        draining_ = false;
    }

    std::deque<Operation> waiting_;
    bool running_ = false;
    bool draining_ = false;
};

void load_auth_session(CredentialStore& store, Reply reply, std::function<void()> finished) {
    store.load(vault_entry(),
               [reply = std::move(reply), finished = std::move(finished)](LoadResult loaded) {
                   if (auto* text = std::get_if<std::string>(&loaded)) {
                       reply(Json(std::move(*text)));
                   } else if (auto* error = std::get_if<Error>(&loaded)) {
                       reply(std::move(*error));
                   } else {
                       reply(Json(nullptr));
                   }
                   finished();
               });
}

void save_auth_session(CredentialStore& store, const Json& args, Reply reply,
                       std::function<void()> finished) {
    // The router has checked the argument already; this only keeps a bad call from throwing.
    const auto found = args.is_object() ? args.find("sessionJson") : args.end();
    const std::string* session =
        found != args.end() ? found->get_ptr<const std::string*>() : nullptr;
    if (session == nullptr) {
        reply(Error{errors::missing_argument(commands::kSaveAuthSession, "sessionJson")});
        return finished();
    }
    if (is_blank(*session)) {
        reply(Error{errors::kEmptyAuthSession});
        return finished();
    }
    // Stored as given, not trimmed.
    store.save(vault_entry(), *session,
               [reply = std::move(reply), finished = std::move(finished)](Status error) {
                   reply(from_status(error));
                   finished();
               });
}

void clear_auth_session(CredentialStore& store, Reply reply, std::function<void()> finished) {
    store.remove(vault_entry(),
                 [reply = std::move(reply), finished = std::move(finished)](Status error) {
                     reply(from_status(error));
                     finished();
                 });
}

}  // namespace

void register_session_vault(Router& router, CredentialStore& store) {
    auto queue = std::make_shared<VaultQueue>();
    router.add({
        .name = commands::kLoadAuthSession,
        .args = {},
        .handler =
            [&store, queue](const Json&, const Caller&, Reply reply) {
                queue->push([&store, reply = std::move(reply)](auto finished) mutable {
                    load_auth_session(store, std::move(reply), std::move(finished));
                });
            },
    });
    router.add({
        .name = commands::kSaveAuthSession,
        .args = {{.name = "sessionJson", .type = ArgType::kString, .required = true}},
        .handler =
            [&store, queue](const Json& args, const Caller&, Reply reply) {
                queue->push([&store, args, reply = std::move(reply)](auto finished) mutable {
                    save_auth_session(store, args, std::move(reply), std::move(finished));
                });
            },
    });
    router.add({
        .name = commands::kClearAuthSession,
        .args = {},
        .handler =
            [&store, queue](const Json&, const Caller&, Reply reply) {
                queue->push([&store, reply = std::move(reply)](auto finished) mutable {
                    clear_auth_session(store, std::move(reply), std::move(finished));
                });
            },
    });
}

}  // namespace tamwick
