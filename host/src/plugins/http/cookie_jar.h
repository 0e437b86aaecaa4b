// The HTTP client's cookie store: libcurl's shared cookie engine, loaded from the cookie file at
// start and written back whenever a response may have changed it (before the page sees that
// response) and once more when the client stops. Loop thread only.
#pragma once

#include <curl/curl.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tamwick::http {

class CookieJar {
  public:
    // Reads `file` (empty path: cookies live in memory only). A damaged file costs the stored
    // cookies, never the start of the application. libcurl must be initialised.
    explicit CookieJar(std::filesystem::path file);
    ~CookieJar();
    CookieJar(const CookieJar&) = delete;
    CookieJar& operator=(const CookieJar&) = delete;

    // The share handle every transfer joins, so they all read and set the same cookies.
    CURLSH* share() const { return share_; }

    // A response head arrived: its cookies may have changed the store.
    void touch() { touched_ = true; }

    // Writes the file when the store was touched and differs from what the file holds.
    void save_if_changed();
    // Writes the file whatever changed (the client is stopping).
    void save();

  private:
    std::vector<std::string> lines();
    void write(const std::vector<std::string>& lines, std::string joined);

    std::filesystem::path file_;
    CURLSH* share_ = nullptr;
    CURL* handle_ = nullptr;  // reads and writes the shared store
    std::string saved_;       // the lines the file holds, joined
    bool touched_ = false;
};

}  // namespace tamwick::http
