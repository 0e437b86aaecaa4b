#include "plugins/http/ca_bundle.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <fstream>
#include <iostream>
#include <sstream>

namespace tamwick::http {

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string system_ca_file() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (info != nullptr && info->cainfo != nullptr && *info->cainfo != '\0') return info->cainfo;
    return "/etc/ssl/certs/ca-certificates.crt";
}

}  // namespace

std::string ca_bundle_with(const std::string& extra_ca_file) {
    if (extra_ca_file.empty()) return {};
    const std::string extra = read_file(extra_ca_file);
    if (extra.empty()) {
        std::cerr << "tamwick: cannot read the extra CA file " << extra_ca_file
                  << "; trusting the system store only\n";
        return {};
    }
    return read_file(system_ca_file()) + "\n" + extra;
}

void require_verified_tls(CURL* easy, const std::string& ca_bundle) {
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca_bundle.empty()) {
        curl_blob blob{const_cast<char*>(ca_bundle.data()), ca_bundle.size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }
}

namespace {

bool curl_uses_openssl() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info != nullptr && info->ssl_version != nullptr &&
           std::string(info->ssl_version).rfind("OpenSSL/", 0) == 0;
}

// Called by libcurl for each new TLS connection, before its handshake.
CURLcode use_store(CURL*, void* ssl_ctx, void* store) {
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

}  // namespace

TrustStore::TrustStore(const std::string& extra_ca_file) {
    if (!curl_uses_openssl()) return;
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) return;
    const bool loaded =
        X509_STORE_load_file(store, system_ca_file().c_str()) == 1 &&
        (extra_ca_file.empty() || X509_STORE_load_file(store, extra_ca_file.c_str()) == 1);
    if (!loaded) {
        X509_STORE_free(store);
        return;
    }
    store_ = store;
}

TrustStore::~TrustStore() {
    if (store_ != nullptr) X509_STORE_free(static_cast<X509_STORE*>(store_));
}

void TrustStore::apply(CURL* easy) const {
    // Nothing for libcurl to read itself; the store goes in before each handshake.
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, use_store);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, store_);
}

}  // namespace tamwick::http
