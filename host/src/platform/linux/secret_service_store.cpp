// The credential store on Linux: the desktop's Secret Service (GNOME Keyring, KWallet) through
// libsecret's synchronous calls. Entries are generic password items in the default collection,
// found by their "service" and "account" attributes, as secret-tool would find them.
#include <libsecret/secret.h>

#include <memory>
#include <string>

#include "platform/credential_store.h"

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

// Owns the GError that a libsecret call may set.
class ErrorSlot {
  public:
    ErrorSlot() = default;
    ErrorSlot(const ErrorSlot&) = delete;
    ErrorSlot& operator=(const ErrorSlot&) = delete;
    ~ErrorSlot() {
        if (error_ != nullptr) g_error_free(error_);
    }

    GError** out() { return &error_; }
    bool is_set() const { return error_ != nullptr; }

    // The service's own message; a call that failed without saying why still gets a text.
    StoreError to_store_error(const char* fallback) const {
        if (error_ != nullptr && error_->message != nullptr && *error_->message != '\0') {
            return StoreError{error_->message};
        }
        return StoreError{fallback};
    }

  private:
    GError* error_ = nullptr;
};

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using AttributeTable = std::unique_ptr<GHashTable, HashTableUnref>;

struct SecretValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

// D-Bus carries only UTF-8 strings without NUL, so other names are refused here rather than
// handed to libsecret, which would only assert.
StoreStatus check_entry(const CredentialEntry& entry) {
    for (const std::string* value : {&entry.service, &entry.account}) {
        if (!g_utf8_validate(value->data(), static_cast<gssize>(value->size()), nullptr)) {
            return StoreError{"invalid credential attribute: not UTF-8 text"};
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
        if (StoreStatus refused = check_entry(entry)) return *refused;
        AttributeTable attributes = attributes_for(entry);
        ErrorSlot error;
        SecretValuePtr value(secret_password_lookupv_binary_sync(
            &kGenericPasswordSchema, attributes.get(), nullptr, error.out()));
        if (error.is_set()) return error.to_store_error("the Secret Service lookup failed");
        if (!value) return NoEntry{};

        gsize length = 0;
        const gchar* data = secret_value_get(value.get(), &length);
        // Embedded NUL bytes are text too; only malformed sequences are refused.
        if (data == nullptr || !g_utf8_validate_len(data, length, nullptr)) {
            return StoreError{"the stored secret is not valid UTF-8 text"};
        }
        return std::string(data, length);
    }

    StoreStatus save(const CredentialEntry& entry, const std::string& secret) override {
        if (StoreStatus refused = check_entry(entry)) return refused;
        AttributeTable attributes = attributes_for(entry);
        // Stored as bytes with an explicit length: the text comes back exactly as given.
        SecretValuePtr value(
            secret_value_new(secret.data(), static_cast<gssize>(secret.size()), kTextContentType));
        ErrorSlot error;
        // The service replaces an item with the same attributes instead of adding a second.
        const gboolean stored = secret_password_storev_binary_sync(
            &kGenericPasswordSchema, attributes.get(), SECRET_COLLECTION_DEFAULT, kItemLabel,
            value.get(), nullptr, error.out());
        if (!stored || error.is_set()) {
            return error.to_store_error("the Secret Service did not store the secret");
        }
        return std::nullopt;
    }

    StoreStatus remove(const CredentialEntry& entry) override {
        if (StoreStatus refused = check_entry(entry)) return refused;
        AttributeTable attributes = attributes_for(entry);
        ErrorSlot error;
        // FALSE without an error means nothing matched, which is what was wanted.
        secret_password_clearv_sync(&kGenericPasswordSchema, attributes.get(), nullptr,
                                    error.out());
        if (error.is_set()) return error.to_store_error("the Secret Service did not delete");
        return std::nullopt;
    }
};

}  // namespace

std::unique_ptr<CredentialStore> make_system_credential_store() {
    return std::make_unique<SecretServiceStore>();
}

}  // namespace tamwick
