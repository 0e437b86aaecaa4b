/*
 * Reads and writes the JSON marker in an application's folder and holds it against what the folder
 * really contains. Reading goes from a bounded number of bytes through parsing and field checks to
 * a comparison of the sorted name list with a fresh listing, and stops at the first thing that
 * does not hold. Writing takes that same kind of listing as its file list, so it belongs after the
 * folder's other entries are in place: an entry added or removed later makes the next read refuse
 * the folder.
 */
#include "plugins/updater/install_marker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>

namespace tamwick::updater {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// A marker is a few lines; anything much larger is not one of ours.
constexpr std::size_t kMaxMarkerBytes = 64 * 1024;

Error invalid(std::string why) { return Error{std::move(why)}; }

// The view is given its length of 2 so that the NUL counts as a character to search for; a plain C
// string would end before it. "lib/a", ".." and "" all fail, so a name that passes can only be a
// direct entry of the folder.
bool plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

std::string listed(const std::vector<std::string>& names) { return Json(names).dump(); }

// The folder's entries other than the marker, sorted.
Result<std::vector<std::string>> entries_of(const fs::path& dir) {
    std::error_code ec;
    std::vector<std::string> names;
    // increment may set ec and end the loop at once, so ec is looked at again after the loop;
    // otherwise a listing cut short would pass for a complete one.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name != kInstallMarkerName) names.push_back(std::move(name));
    }
    if (ec) return invalid("its entries cannot be listed: " + ec.message());
    std::sort(names.begin(), names.end());
    return names;
}

// The marker's bytes: a regular file, never through a link.
Result<std::string> marker_text(const fs::path& dir) {
    const fs::path path = dir / kInstallMarkerName;
    // O_NONBLOCK keeps the open from hanging when the name belongs to a FIFO. The type is checked
    // afterwards on the descriptor, so that the file checked is the file read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return invalid(std::string("there is no ") + kInstallMarkerName);
        return invalid(std::string(kInstallMarkerName) +
                       " cannot be read: " + std::strerror(errno));
    }
    struct stat st {};
    std::string text;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular && static_cast<std::size_t>(st.st_size) <= kMaxMarkerBytes) {
        char buffer[4096];
        ssize_t n;
        // The size from fstat is only a first filter: a file that grows while it is read ends at
        // most one buffer past the limit, and the test of text.size() below refuses it.
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kMaxMarkerBytes) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    if (!regular) return invalid(std::string(kInstallMarkerName) + " is not a plain file");
    // Both sizes are tested because a file that st_size ruled out was not read and left `text`
    // empty.
    if (text.size() > kMaxMarkerBytes || static_cast<std::size_t>(st.st_size) > kMaxMarkerBytes) {
        return invalid(std::string(kInstallMarkerName) + " is too large");
    }
    return text;
}

}  // namespace

Result<InstallMarker> read_install_marker(const fs::path& dir) {
    auto text = marker_text(dir);
    if (auto* error = std::get_if<Error>(&text)) return *error;
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // meets the same refusal as an array or a number.
    const Json marker = Json::parse(std::get<std::string>(text), nullptr, false);
    if (!marker.is_object()) return invalid("the marker is not a JSON object");
    const auto field = [&marker](const char* key) -> const Json* {
        const auto it = marker.find(key);
        return it == marker.end() ? nullptr : &*it;
    };
    const Json* format = field("format");
    // The integer test is needed because the library compares numbers by value: 1.0 would equal 1.
    if (!format || !format->is_number_integer() || *format != 1) {
        return invalid("the marker's format is not 1");
    }
    const Json* app = field("app");
    if (!app || *app != "tamwick-desktop") return invalid("the marker is not tamwick-desktop's");

    InstallMarker read;
    const Json* version = field("version");
    if (!version || !version->is_string()) return invalid("the marker names no version");
    read.version = version->get<std::string>();
    const auto semver = parse_semver(read.version);
    if (!semver) return invalid("the marker's version is not a semantic version: " + read.version);
    read.semver = *semver;

    const Json* kind = field("install");
    // A missing key and an unknown word end in the same refusal, so InstallMarker's default of
    // `user` is never taken for an answer.
    if (kind && *kind == "user") {
        read.kind = InstallKind::user;
    } else if (kind && *kind == "debian") {
        read.kind = InstallKind::debian;
    } else {
        return invalid("the marker's kind of install is neither \"user\" nor \"debian\"");
    }

    const Json* files = field("files");
    if (!files || !files->is_array()) return invalid("the marker lists no files");
    for (const Json& file : *files) {
        // The string test comes first because get<std::string>() throws on another type. The
        // marker may not list itself: entries_of leaves it out, so such a list could not match.
        if (!file.is_string() || !plain_name(file.get<std::string>()) ||
            file == kInstallMarkerName) {
            return invalid("the marker lists an entry that is not a plain name: " + file.dump());
        }
        read.files.push_back(file.get<std::string>());
    }
    // Sorting makes the order in the file irrelevant, puts duplicates side by side for
    // adjacent_find, and matches the order entries_of returns.
    std::sort(read.files.begin(), read.files.end());
    if (std::adjacent_find(read.files.begin(), read.files.end()) != read.files.end()) {
        return invalid("the marker lists an entry twice");
    }
    auto entries = entries_of(dir);
    if (auto* error = std::get_if<Error>(&entries)) return *error;
    const auto& present = std::get<std::vector<std::string>>(entries);
    // With "a" and "b" listed, a folder holding only "a" is refused, and so is one holding "a",
    // "b" and "c". What lies inside subfolders is not compared.
    if (present != read.files) {
        return invalid("it lists " + listed(read.files) + ", the folder holds " + listed(present));
    }
    return read;
}

Status write_install_marker(const fs::path& dir, std::string_view version, InstallKind kind) {
    auto entries = entries_of(dir);
    if (auto* error = std::get_if<Error>(&entries)) return *error;
    const Json marker = {{"format", 1},
                         {"app", "tamwick-desktop"},
                         {"version", version},
                         {"install", kind == InstallKind::debian ? "debian" : "user"},
                         {"files", std::get<std::vector<std::string>>(entries)}};
    const fs::path path = dir / kInstallMarkerName;
    // O_EXCL makes this fail when a marker is already there, so replacing one means removing it
    // first.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return Error{std::string("writing the install marker: ") + std::strerror(errno)};
    const std::string text = marker.dump(2) + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The code is kept before close, which may change errno.
            const int code = errno;
            ::close(fd);
            return Error{std::string("writing the install marker: ") + std::strerror(code)};
        }
        done += static_cast<std::size_t>(n);
    }
    // The umask may have narrowed the mode; the marker is readable by everyone, as the app is.
    ::fchmod(fd, 0644);
    ::close(fd);
    return std::nullopt;
}

}  // namespace tamwick::updater
