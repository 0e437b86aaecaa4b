/*
 * Builds the PEM text for an added authority and puts the TLS checks on a libcurl handle; an empty
 * text stands for libcurl's own default store throughout.
 */
#include "plugins/http/ca_bundle.h"

#include <curl/curl.h>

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
    // A libcurl built without a default CA file reports null or an empty text here, so both fall
    // through to the fixed path.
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
    // The line break keeps the first BEGIN line of the extra file off the store's last line when
    // the store does not end in one.
    return read_file(system_ca_file()) + "\n" + extra;
}

void require_verified_tls(CURL* easy, const std::string& ca_bundle) {
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca_bundle.empty()) {
        // Only the bytes must outlive the handle; libcurl copies this small struct, so it may go
        // out of scope here.
        curl_blob blob{const_cast<char*>(ca_bundle.data()), ca_bundle.size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }
}

}  // namespace tamwick::http
