// The development authority as a file the HTTP plugin (and the updater) can read their extra
// authority from. It holds the compiled-in PEM in an anonymous memory file that only this
// process holds, so no path on disk is ever trusted.
#pragma once

#include <string>
#include <string_view>

namespace tamwick {

class DevTrustFile {
  public:
    explicit DevTrustFile(std::string_view pem);
    ~DevTrustFile();
    DevTrustFile(const DevTrustFile&) = delete;
    DevTrustFile& operator=(const DevTrustFile&) = delete;
    // Empty when there is no authority to add (or it could not be staged).
    const std::string& path() const { return path_; }

  private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace tamwick
