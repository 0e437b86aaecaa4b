// The credential store on Linux: the desktop's Secret Service (GNOME Keyring, KWallet) through
// libsecret's synchronous calls. Entries are generic password items in the default collection,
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

class SecretServiceStore final : public CredentialStore {
  public:
    LoadResult load(const CredentialEntry& entry) override {
        if (Status refused = check_entry(entry)) return *refused;
        AttributeTable attributes = attributes_for(entry);
        GErrorPtr error;
        SecretValuePtr value(secret_password_lookupv_binary_sync(
            &kGenericPasswordSchema, attributes.get(), nullptr, out(error)));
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

    Status save(const CredentialEntry& entry, const std::string& secret) override {
        if (Status refused = check_entry(entry)) return refused;
        AttributeTable attributes = attributes_for(entry);
        // Stored as bytes with an explicit length: the text comes back exactly as given.
        SecretValuePtr value(
            secret_value_new(secret.data(), static_cast<gssize>(secret.size()), kTextContentType));
        GErrorPtr error;
        // The service replaces an item with the same attributes instead of adding a second.
        const gboolean stored = secret_password_storev_binary_sync(
            &kGenericPasswordSchema, attributes.get(), SECRET_COLLECTION_DEFAULT, kItemLabel,
            value.get(), nullptr, out(error));
        if (!stored || error) {
            return store_error(error, "the Secret Service did not store the secret");
        }
        return std::nullopt;
    }

    Status remove(const CredentialEntry& entry) override {
        if (Status refused = check_entry(entry)) return refused;
        AttributeTable attributes = attributes_for(entry);
        GErrorPtr error;
        // FALSE without an error means nothing matched, which is what was wanted.
        secret_password_clearv_sync(&kGenericPasswordSchema, attributes.get(), nullptr, out(error));
        if (error) return store_error(error, "the Secret Service did not delete");
        return std::nullopt;
    }
};

}  // namespace

std::unique_ptr<CredentialStore> make_system_credential_store() {
    return std::make_unique<SecretServiceStore>();
}

}  // namespace tamwick
