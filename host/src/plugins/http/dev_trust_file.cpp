/*
 * Copies a PEM text into an anonymous memory file and sets the path only after the last byte, so a
 * path that is not empty names a complete copy.
 */
#include "plugins/http/dev_trust_file.h"

#include <sys/mman.h>
#include <unistd.h>

namespace tamwick {

DevTrustFile::DevTrustFile(std::string_view pem) {
    if (pem.empty()) return;
    fd_ = memfd_create("tamwick-dev-ca", MFD_CLOEXEC);
    if (fd_ < 0) return;
    std::size_t written = 0;
    while (written < pem.size()) {
        const ssize_t n = ::write(fd_, pem.data() + written, pem.size() - written);
        if (n <= 0) return;
        written += static_cast<std::size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

DevTrustFile::~DevTrustFile() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace tamwick
