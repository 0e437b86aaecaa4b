/*
 * Keeps cookies in a libcurl share and mirrors them to a file. The constructor feeds the stored
 * lines in through a private easy handle, which later reads them back for saving. A save compares
 * or writes the sorted list, and saved_ follows only after a successful write, so a failed one is
 * tried again at the next touched save.
 */
#include "plugins/http/cookie_jar.h"

#include <algorithm>
#include <iostream>

#include "plugins/http/cookie_file.h"

namespace tamwick::http {

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

}  // namespace

CookieJar::CookieJar(std::filesystem::path file)
    : file_(std::move(file)), share_(curl_share_init()), handle_(curl_easy_init()) {
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    // Every hop has an easy handle of its own; shared TLS sessions let a new connection resume
    // instead of a full handshake.
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_easy_setopt(handle_, CURLOPT_SHARE, share_);
    curl_easy_setopt(handle_, CURLOPT_COOKIEFILE, "");
    if (file_.empty()) return;
    const auto stored = read_cookie_file(file_);
    if (!stored) {
        std::cerr << "tamwick: the cookie file " << file_
                  << " is unreadable; starting without cookies\n";
        return;
    }
    for (const auto& line : *stored) curl_easy_setopt(handle_, CURLOPT_COOKIELIST, line.c_str());
    // Taken from the store instead of the file's text, so a file in another line order does not
    // count as a change.
    saved_ = joined(lines());
}

CookieJar::~CookieJar() {
    // The handle must go first: libcurl refuses to free a share that an easy handle still uses.
    curl_easy_cleanup(handle_);
    curl_share_cleanup(share_);
}

std::vector<std::string> CookieJar::lines() {
    std::vector<std::string> out;
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(handle_, CURLINFO_COOKIELIST, &list) != CURLE_OK) return out;
    for (curl_slist* item = list; item != nullptr; item = item->next) out.emplace_back(item->data);
    curl_slist_free_all(list);
    // A fixed order makes the joined texts comparable whatever order libcurl lists the cookies in.
    std::sort(out.begin(), out.end());
    return out;
}

void CookieJar::save_if_changed() {
    if (file_.empty() || !touched_) return;
    touched_ = false;
    auto current = lines();
    std::string text = joined(current);
    if (text == saved_) return;
    write(current, std::move(text));
}

void CookieJar::save() {
    if (file_.empty()) return;
    touched_ = false;
    auto current = lines();
    write(current, joined(current));
}

void CookieJar::write(const std::vector<std::string>& current, std::string text) {
    if (auto error = write_cookie_file(file_, current)) {
        std::cerr << "tamwick: cookies not saved: " << error->message << "\n";
        return;
    }
    saved_ = std::move(text);
}

}  // namespace tamwick::http
