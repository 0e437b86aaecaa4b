// The credential store on Linux: the desktop's Secret Service (GNOME Keyring, KWallet) through
// libsecret's asynchronous calls. Entries are generic password items in the default collection,
// found by their "service" and "account" attributes, as secret-tool would find them.
#include <libsecret/secret.h>

#include <memory>
#include <string>

#include "platform/credential_store.h"
#include "shell/gobject_ptr.h"

namespace tamwick {
namespace {

// Matching ignores the schema name, so an item is found by its two attributes alone.
SecretSchema generic_password_schema() {
    SecretSchema schema{};  // the reserved members stay zero
    schema.name = "org.freedesktop.Secret.Generic";
    schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
}
const SecretSchema kGenericPasswordSchema = generic_password_schema();

constexpr const char* kItemLabel = "Tamwick session";
constexpr const char* kTextContentType = "text/plain";

// The service's own message; a call that failed without saying why still gets a text.
Error store_error(const GErrorPtr& error, const char* fallback) {
    if (error && error->message != nullptr && *error->message != '\0') return Error{error->message};
    return Error{fallback};
}

using AttributeTable = GValuePtr<GHashTable, g_hash_table_unref>;
using SecretValuePtr = GValuePtr<SecretValue, secret_value_unref>;

// D-Bus carries only UTF-8 strings without NUL, so other names are refused here rather than
// handed to libsecret, which would only assert.
Status check_entry(const CredentialEntry& entry) {
    for (const std::string* value : {&entry.service, &entry.account}) {
        if (!g_utf8_validate(value->data(), static_cast<gssize>(value->size()), nullptr)) {
            return Error{"invalid credential attribute: not UTF-8 text"};
        }
    }
    return std::nullopt;
}

// The attributes of `entry`. The table borrows the entry's strings: it must not outlive it.
AttributeTable attributes_for(const CredentialEntry& entry) {
    AttributeTable table(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(table.get(), const_cast<char*>("service"),
                        const_cast<char*>(entry.service.c_str()));
    g_hash_table_insert(table.get(), const_cast<char*>("account"),
                        const_cast<char*>(entry.account.c_str()));
    return table;
}

// One operation in flight: what libsecret borrows lives here until its callback has run, and
// nothing refers back to the store, so an answer that arrives late finds everything it needs.
template <typename DoneT>
struct Pending {
    Pending(const CredentialEntry& e, DoneT d, std::shared_ptr<int> count)
        : entry(e), done(std::move(d)), in_flight(std::move(count)) {
        attributes = attributes_for(entry);
        ++*in_flight;
    }
    ~Pending() { --*in_flight; }
    CredentialEntry entry;
    AttributeTable attributes;
    SecretValuePtr value;
    DoneT done;
    std::shared_ptr<int> in_flight;
};

using PendingLoad = Pending<CredentialStore::LoadDone>;
using PendingChange = Pending<CredentialStore::Done>;

LoadResult lookup_answer(GAsyncResult* result) {
    GErrorPtr error;
    SecretValuePtr value(secret_password_lookup_binary_finish(result, out(error)));
    if (error) return store_error(error, "the Secret Service lookup failed");
    if (!value) return NoEntry{};

    gsize length = 0;
    const gchar* data = secret_value_get(value.get(), &length);
    // Embedded NUL bytes are text too; only malformed sequences are refused.
    if (data == nullptr || !g_utf8_validate_len(data, length, nullptr)) {
        return Error{"the stored secret is not valid UTF-8 text"};
    }
    return std::string(data, length);
}

// libsecret's asynchronous calls: a prompt of the Secret Service (a locked keyring) waits for
// the person without holding up the main loop.
class SecretServiceStore final : public CredentialStore {
  public:
    SecretServiceStore() : cancellable_(g_cancellable_new()) {}

    // The application is ending: a session saved just before must not be lost, so the calls
    // still in flight (and those the vault queues behind them) are seen through. A prompt
    // that nobody answers is dismissed after a while rather than keeping the process.
    ~SecretServiceStore() override {
        if (*in_flight_ == 0) return;
        const guint give_up = g_timeout_add_seconds(
            kShutdownGraceSeconds,
            [](gpointer cancellable) {
                g_cancellable_cancel(static_cast<GCancellable*>(cancellable));
                return G_SOURCE_REMOVE;
            },
            cancellable_.get());
        while (*in_flight_ > 0) g_main_context_iteration(nullptr, TRUE);
        if (!g_cancellable_is_cancelled(cancellable_.get())) g_source_remove(give_up);
    }

    void load(const CredentialEntry& entry, LoadDone done) override {
        if (Status refused = check_entry(entry)) return done(std::move(*refused));
        auto* pending = new PendingLoad(entry, std::move(done), in_flight_);
        secret_password_lookupv(
            &kGenericPasswordSchema, pending->attributes.get(), cancellable_.get(),
            [](GObject*, GAsyncResult* result, gpointer data) {
                std::unique_ptr<PendingLoad> finished(static_cast<PendingLoad*>(data));
                finished->done(lookup_answer(result));
            },
            pending);
    }

    void save(const CredentialEntry& entry, const std::string& secret, Done done) override {
        if (Status refused = check_entry(entry)) return done(std::move(refused));
        auto* pending = new PendingChange(entry, std::move(done), in_flight_);
        // Stored as bytes with an explicit length: the text comes back exactly as given.
        pending->value.reset(
            secret_value_new(secret.data(), static_cast<gssize>(secret.size()), kTextContentType));
        // The service replaces an item with the same attributes instead of adding a second.
        secret_password_storev_binary(
            &kGenericPasswordSchema, pending->attributes.get(), SECRET_COLLECTION_DEFAULT,
            kItemLabel, pending->value.get(), cancellable_.get(),
            [](GObject*, GAsyncResult* result, gpointer data) {
                std::unique_ptr<PendingChange> finished(static_cast<PendingChange*>(data));
                GErrorPtr error;
                const gboolean stored = secret_password_store_finish(result, out(error));
                Status failure;
                if (!stored || error) {
                    failure = store_error(error, "the Secret Service did not store the secret");
                }
                finished->done(std::move(failure));
            },
            pending);
    }

    void remove(const CredentialEntry& entry, Done done) override {
        if (Status refused = check_entry(entry)) return done(std::move(refused));
        auto* pending = new PendingChange(entry, std::move(done), in_flight_);
        secret_password_clearv(
            &kGenericPasswordSchema, pending->attributes.get(), cancellable_.get(),
            [](GObject*, GAsyncResult* result, gpointer data) {
                std::unique_ptr<PendingChange> finished(static_cast<PendingChange*>(data));
                GErrorPtr error;
                // FALSE without an error means nothing matched, which is what was wanted.
                secret_password_clear_finish(result, out(error));
                Status failure;
                if (error) failure = store_error(error, "the Secret Service did not delete");
                finished->done(std::move(failure));
            },
            pending);
    }

  private:
    static constexpr guint kShutdownGraceSeconds = 10;
    GObjectPtr<GCancellable> cancellable_;
    std::shared_ptr<int> in_flight_ = std::make_shared<int>(0);
};

}  // namespace

std::unique_ptr<CredentialStore> make_system_credential_store() {
    return std::make_unique<SecretServiceStore>();
}

}  // namespace tamwick
