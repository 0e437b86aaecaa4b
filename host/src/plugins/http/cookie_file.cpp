/*
 * Reads and replaces a file of cookie lines and accepts only content that looks like its own.
 * Reading checks presence and size first, then passes the remaining lines through is_cookie_line,
 * and a single bad line voids the whole result. Writing fills a temporary file beside the target,
 * then flushes, closes and renames it in that order, so a failure before the rename leaves the old
 * file untouched. No state is kept between calls.
 */
#include "plugins/http/cookie_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

namespace tamwick::http {

namespace {

constexpr const char* kHeader = "# Netscape HTTP Cookie File\n";
// Far beyond what one service sets; a larger file is not ours.
constexpr std::uintmax_t kMaxFileSize = 4 * 1024 * 1024;

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = line.find(separator, start);
        // For the last field `end` is npos, and substr clamps the huge length to the rest of the
        // line. Empty fields are kept, so "a\t\tb" gives three fields and the positions stay
        // fixed.
        fields.push_back(line.substr(start, end - start));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}

bool is_flag(const std::string& text) { return text == "TRUE" || text == "FALSE"; }

// Reads errno, so call it before any other system call can change it.
Error errno_error(const char* what) {
    return Error{std::string(what) + ": " + std::strerror(errno)};
}

// Closes a descriptor once.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Gives up ownership: the destructor then sees -1 and closes nothing.
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

bool write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            // A signal arrived before anything was written, so the same range is tried again. A
            // short write is no error either: `done` advances and the loop sends the rest.
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// The fields are domain, subdomain flag, path, secure flag, expiry, name and value. Path and value
// may be empty; an expiry of "-1" fails because only digits pass.
bool is_cookie_line(const std::string& line) {
    if (line.find('\0') != std::string::npos || line.find('\r') != std::string::npos) return false;
    const auto fields = split(line, '\t');
    if (fields.size() != 7) return false;
    if (fields[0].empty() || fields[5].empty()) return false;
    if (!is_flag(fields[1]) || !is_flag(fields[3])) return false;
    return !fields[4].empty() && std::all_of(fields[4].begin(), fields[4].end(),
                                             [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::vector<std::string>> read_cookie_file(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        // exists() also answers false when the lookup itself fails; only a lookup without an error
        // means that the file is absent.
        if (error) return std::nullopt;
        return std::vector<std::string>{};
    }
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > kMaxFileSize) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return std::nullopt;

    std::vector<std::string> lines;
    std::istringstream reader(content.str());
    for (std::string line; std::getline(reader, line);) {
        if (line.empty()) continue;
        // "#HttpOnly_" marks an HTTP-only cookie; any other "#" line is a comment.
        if (line.starts_with("#") && !line.starts_with("#HttpOnly_")) continue;
        // One bad line means the file is not what we wrote: trust none of it.
        if (!is_cookie_line(line)) return std::nullopt;
        lines.push_back(std::move(line));
    }
    return lines;
}

Status write_cookie_file(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    std::error_code error;
    const auto directory = file.parent_path();
    if (!directory.empty()) {
        std::filesystem::create_directories(directory, error);
        if (error) return Error{"cannot create " + directory.string() + ": " + error.message()};
    }
    std::string content = kHeader;
    for (const auto& line : lines) {
        // A line break inside an entry would write two lines, and the broken pieces could make the
        // next read reject the whole file.
        if (line.find('\n') != std::string::npos) continue;
        content += line;
        content += '\n';
    }

    // mkstemp creates the file with mode 0600, before any cookie is written into it.
    std::string temp = file.string() + ".XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) return errno_error("cannot create the cookie file");
    if (!write_all(fd.get(), content) || ::fsync(fd.get()) != 0) {
        // The error text is built before unlink, which may overwrite errno.
        Error failure = errno_error("cannot write the cookie file");
        ::unlink(temp.c_str());
        return failure;
    }
    // release() comes first so that the destructor cannot close the same number again, even when
    // close fails. A write error can surface as late as close, so its result is checked before the
    // rename.
    if (::close(fd.release()) != 0 || ::rename(temp.c_str(), file.c_str()) != 0) {
        Error failure = errno_error("cannot replace the cookie file");
        ::unlink(temp.c_str());
        return failure;
    }
    // The rename itself must reach the disk for the new file to survive a crash.
    if (!directory.empty()) {
        Fd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() >= 0) ::fsync(dir.get());
    }
    return std::nullopt;
}

}  // namespace tamwick::http
