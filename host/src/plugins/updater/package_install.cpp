/*
 * Unpacks a gzip-compressed tar into a staging directory beside the installed application and then
 * swaps the two. Unpacker works from an open descriptor of the staging top, checks each entry as
 * it creates it, and leaves a second check of the links and the directory modes to a last pass.
 * install_package runs it, shows the result to before_swap, and only then touches the installed
 * directory, by an atomic exchange or, where there is none, by two renames. Until that point a
 * failure costs no more than the staging directory.
 */
#include "plugins/updater/package_install.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/error_texts.h"

namespace tamwick::updater {

namespace fs = std::filesystem;

namespace {

// One owned file descriptor.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The source is left at -1, so its destructor does not close a descriptor that now belongs to
    // this object. Declaring the moves also rules out copies, which would close the same number
    // twice.
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        // Without this test a self-move would close the descriptor and then keep its number.
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_;
};

std::string os_text(int code) { return std::strerror(code); }

Error refused(std::string_view entry, std::string_view why) {
    return Error{errors::package_refused(entry, why)};
}

// The entry's name as parts below the top; none for the top itself ("." or "./").
Result<std::vector<std::string>> entry_parts(std::string_view name) {
    if (name.empty()) return refused("(unnamed)", "an entry without a name");
    if (name.front() == '/') return refused(name, "an absolute path");
    std::string_view rest = name;
    // "./lib/a" and "lib/a/" both give "lib" and "a", while "./" leaves nothing and so means the
    // top. "lib//a" is refused below for its empty part.
    if (rest.starts_with("./")) rest.remove_prefix(2);
    if (rest == ".") rest = {};
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    std::vector<std::string> parts;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        // ".." is refused rather than resolved, so each part that comes out names something
        // directly inside the directory before it.
        if (part.empty() || part == "." || part == "..") {
            return refused(name, "a path with an empty, \".\" or \"..\" part");
        }
        parts.emplace_back(part);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return parts;
}

// Whether a link in the directory `parents` pointing at `target` stays inside the top, read as
// written. Links through other links are checked again once everything is unpacked.
bool link_stays_inside(const std::vector<std::string>& parents, std::string_view target) {
    if (target.empty() || target.front() == '/') return false;
    // Depth counts directories below the top. From a link in "lib", "../bin/x" goes 1, 0, 1, 2 and
    // stays inside; "../../x" would step above 0 and is refused, even if later parts led back in.
    std::size_t depth = parents.size();
    while (!target.empty()) {
        const auto slash = target.find('/');
        const std::string_view part = target.substr(0, slash);
        if (part == "..") {
            if (depth == 0) return false;
            --depth;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        if (slash == std::string_view::npos) break;
        target.remove_prefix(slash + 1);
    }
    return true;
}

std::string joined(const std::vector<std::string>& parts, std::size_t count) {
    std::string path;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) path += '/';
        path += parts[i];
    }
    return path;
}

// Lets unique_ptr free the reader on each way out of run, the early errors included.
struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

// The state of one unpacking: the entry and byte counts run over the whole package, and add
// collects the links and directory modes that finish works through. Nothing is reset, so an object
// serves for one run.
class Unpacker {
  public:
    // A constructor has no Status to return, so a failed open shows only as an empty top_; run
    // reports it from errno and has to be called before anything else changes that.
    Unpacker(const fs::path& target, const PackageLimits& limits) : limits_(limits) {
        top_path_ = target;
        top_ = Fd(::open(target.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    }

    Status run(std::span<const std::uint8_t> bytes) {
        if (!top_) return Error{errors::install_failed("staging", os_text(errno))};
        std::unique_ptr<archive, ArchiveFree> reader(archive_read_new());
        if (!reader) return Error{errors::package_unreadable("out of memory")};
        archive* a = reader.get();
        archive_read_support_filter_gzip(a);
        archive_read_support_format_tar(a);
        if (archive_read_open_memory(a, bytes.data(), bytes.size()) != ARCHIVE_OK) {
            return unreadable(a);
        }
        archive_entry* entry = nullptr;
        while (true) {
            const int rc = archive_read_next_header(a, &entry);
            if (rc == ARCHIVE_EOF) break;
            // A warning still leaves a usable entry, so only results below ARCHIVE_WARN end the
            // unpacking.
            if (rc < ARCHIVE_WARN) return unreadable(a);
            // libarchive also reads a tar that is not compressed at all, without that being
            // enabled, so gzip has to be asked for explicitly; the filter is known once a header
            // has been read.
            if (archive_filter_code(a, 0) != ARCHIVE_FILTER_GZIP) {
                return Error{errors::package_unreadable("it is not gzip-compressed")};
            }
            // Counted before the entry is added: with a limit of 2 the third header is refused. An
            // entry for the top itself counts too.
            if (++entries_ > limits_.max_entries) {
                return Error{errors::package_too_many_entries(limits_.max_entries)};
            }
            if (Status error = add(a, entry)) return error;
        }
        return finish();
    }

  private:
    Error unreadable(archive* a) {
        const char* why = archive_error_string(a);
        return Error{errors::package_unreadable(why != nullptr ? why : "unknown error")};
    }

    // Opens the directory that holds `parts`' last part, making the directories on the way that
    // the package did not list. Never follows a link.
    Result<Fd> open_parent(const std::string& name, const std::vector<std::string>& parts) {
        // The walk starts on a duplicate because each step closes the directory it leaves, and
        // top_ has to stay open until finish.
        Fd dir(::dup(top_.get()));
        // For "lib/a/b" this enters "lib" and "a" and leaves "b" to the caller. It goes one part
        // at a time because O_NOFOLLOW covers only the last component of a path; opening "lib/a"
        // in one call would follow a link at "lib".
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            // Readable by everyone, as tar makes a folder it was not given: a system install
            // is run by other users than the one who installs it.
            if (::mkdirat(dir.get(), parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
                return Error{errors::install_failed("unpacking " + name, os_text(errno))};
            }
            Fd next(::openat(dir.get(), parts[i].c_str(),
                             O_DIRECTORY | O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (!next) {
                // Both codes mean that a link or a file stands where a directory is needed, so the
                // package is refused; other codes are reported as failures of the installation.
                if (errno == ELOOP || errno == ENOTDIR) {
                    return refused(name, "a path through a link or a file");
                }
                return Error{errors::install_failed("unpacking " + name, os_text(errno))};
            }
            dir = std::move(next);
        }
        return dir;
    }

    // Creates one entry below the top. A bad name or a hard link is turned away before open_parent
    // makes anything on disk.
    Status add(archive* a, archive_entry* entry) {
        const char* raw_name = archive_entry_pathname(entry);
        const std::string name = raw_name != nullptr ? raw_name : "";
        auto parsed = entry_parts(name);
        if (auto* error = std::get_if<Error>(&parsed)) return *error;
        const auto& parts = std::get<std::vector<std::string>>(parsed);
        // Tested apart from the switch below, because libarchive marks a hard link by its link
        // name and has no file type for it.
        if (archive_entry_hardlink(entry) != nullptr) return refused(name, "a hard link");
        const mode_t type = archive_entry_filetype(entry);
        const mode_t permissions = archive_entry_perm(entry) & 0777;  // never set-id or sticky

        if (parts.empty()) {
            if (type != AE_IFDIR) return refused(name, "the top is not a directory");
            return std::nullopt;  // the top keeps the installed directory's own mode
        }
        auto parent = open_parent(name, parts);
        if (auto* error = std::get_if<Error>(&parent)) return *error;
        // Borrowed from `parent`, which must stay in scope until the entry is made; `leaf`
        // likewise points into `parts`.
        const int dir = std::get<Fd>(parent).get();
        const char* leaf = parts.back().c_str();

        switch (type) {
            case AE_IFDIR: {
                if (::mkdirat(dir, leaf, 0700) != 0) {
                    // The directory may be there already, listed before or made by open_parent for
                    // an earlier entry, and that is accepted. AT_SYMLINK_NOFOLLOW keeps a link to
                    // a directory from passing as one.
                    struct stat existing {};
                    if (errno != EEXIST ||
                        ::fstatat(dir, leaf, &existing, AT_SYMLINK_NOFOLLOW) != 0 ||
                        !S_ISDIR(existing.st_mode)) {
                        return refused(name, "listed twice, or in the way of another entry");
                    }
                }
                // Applied last, so that a read-only directory still takes its content; the
                // owner keeps full rights so that a failed install can be cleaned away.
                directory_modes_.emplace_back(joined(parts, parts.size()), permissions | 0700);
                return std::nullopt;
            }
            case AE_IFREG:
                return write_file(a, name, dir, leaf, permissions);
            case AE_IFLNK: {
                const char* target = archive_entry_symlink(entry);
                // A link's target is read from the directory that holds the link, so the link's
                // own name is left off.
                const std::vector<std::string> parents(parts.begin(), parts.end() - 1);
                if (target == nullptr || !link_stays_inside(parents, target)) {
                    return refused(name, "a link that leads out of the application's directory");
                }
                if (::symlinkat(target, dir, leaf) != 0) {
                    if (errno == EEXIST) return refused(name, "listed twice");
                    return Error{errors::install_failed("unpacking " + name, os_text(errno))};
                }
                // A link may come before its target in the archive, so whether the target exists
                // can only be checked in finish.
                links_.push_back(joined(parts, parts.size()));
                return std::nullopt;
            }
            default:
                return refused(name, "not a file, a directory or a link");
        }
    }

    Status write_file(archive* a, const std::string& name, int dir, const char* leaf,
                      mode_t permissions) {
        // O_EXCL makes a second entry of the same name fail instead of overwriting the first. The
        // file stays private at 0600 while it is filled; fchmod then sets the listed mode, on
        // which the umask has no effect.
        Fd file(::openat(dir, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file) {
            if (errno == EEXIST) return refused(name, "listed twice");
            return Error{errors::install_failed("unpacking " + name, os_text(errno))};
        }
        char buffer[64 * 1024];
        while (true) {
            const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) return unreadable(a);
            // Counts the decompressed bytes of all files together and before they are written, so
            // a small archive that expands enormously stops at the limit, whatever sizes its
            // headers state.
            unpacked_ += static_cast<std::uint64_t>(n);
            if (unpacked_ > limits_.max_unpacked_bytes) {
                return Error{errors::package_too_large(limits_.max_unpacked_bytes)};
            }
            // write may take only a part: of 65536 bytes with 40000 taken, the next call offers
            // the remaining 25536.
            for (la_ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(file.get(), buffer + done, static_cast<size_t>(n - done));
                if (w < 0) {
                    if (errno == EINTR) continue;
                    return Error{errors::install_failed("unpacking " + name, os_text(errno))};
                }
                done += w;
            }
        }
        if (::fchmod(file.get(), permissions) != 0) {
            return Error{errors::install_failed("unpacking " + name, os_text(errno))};
        }
        return std::nullopt;
    }

    Status finish() {
        struct stat executable {};
        // The executable must be a regular file right at the top with its owner's execute bit set;
        // a link of that name does not count.
        if (::fstatat(top_.get(), kExecutableName, &executable, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(executable.st_mode) || (executable.st_mode & S_IXUSR) == 0) {
            return Error{errors::package_lacks_executable(kExecutableName)};
        }
        // Every link, followed to its end through the links it passes, must end inside.
        std::error_code ec;
        // The top is resolved as well, because a link among its parent directories would otherwise
        // make each resolved target look as if it lay elsewhere.
        const fs::path top = fs::canonical(top_path_, ec);
        if (ec) return Error{errors::install_failed("staging", ec.message())};
        for (const std::string& link : links_) {
            // canonical fails for a link that leads to nothing or runs in a circle, which sets ec.
            // With the top at "/opt/new", a target "/opt/new/lib" gives "lib" and passes, while
            // "/opt/x" gives "../x" and is refused.
            const fs::path resolved = fs::canonical(top_path_ / link, ec);
            const auto relative = resolved.lexically_relative(top);
            if (ec || relative.empty() || *relative.begin() == "..") {
                return refused(link,
                               "a link that leads out of the application's directory, or "
                               "to nothing");
            }
        }
        // Going backwards gives a directory listed after its parent its mode before the parent's
        // changes. Where one is listed twice, the mode of its first listing stays.
        for (auto it = directory_modes_.rbegin(); it != directory_modes_.rend(); ++it) {
            if (::fchmodat(top_.get(), it->first.c_str(), it->second, 0) != 0) {
                return Error{errors::install_failed("unpacking " + it->first, os_text(errno))};
            }
        }
        // The new version reaches the disk before it takes the old one's place.
        ::syncfs(top_.get());
        return std::nullopt;
    }

    PackageLimits limits_;
    fs::path top_path_;
    Fd top_;
    std::size_t entries_ = 0;
    std::uint64_t unpacked_ = 0;
    std::vector<std::string> links_;
    std::vector<std::pair<std::string, mode_t>> directory_modes_;
};

// A fresh directory `parent`/.`name`.`kind`-XXXXXX.
Result<fs::path> make_sibling_dir(const fs::path& app_dir, const char* kind) {
    // A sibling is used because rename cannot move between file systems. "/opt/app" with "update"
    // gives "/opt/.app.update-XXXXXX"; mkdtemp replaces the X's in place, so `pattern` then holds
    // the real name.
    std::string pattern =
        (app_dir.parent_path() / ("." + app_dir.filename().string() + "." + kind + "-XXXXXX"))
            .string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return Error{errors::install_failed(std::string("making the ") + kind + " directory",
                                            os_text(errno))};
    }
    return fs::path(pattern);
}

// A failed clean-up is only printed and does not alter the result that install_package returns.
void remove_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) {
        std::fprintf(stderr, "tamwick: could not remove %s after the update: %s\n", path.c_str(),
                     ec.message().c_str());
    }
}

}  // namespace

// `target` must exist already, since it is only opened. On failure whatever was unpacked so far
// stays there for the caller to remove.
Status unpack_package(std::span<const std::uint8_t> archive, const fs::path& target,
                      const PackageLimits& limits) {
    Unpacker unpacker(target, limits);
    return unpacker.run(archive);
}

// install_package takes these as functions so that a caller can supply others. Both must follow
// the system calls: 0 for success, otherwise non-zero with errno set, because errno decides
// whether the fallback is tried.
SwapSteps system_swap_steps() {
    return {
        [](const char* from, const char* to) {
            return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE);
        },
        [](const char* from, const char* to) { return ::rename(from, to); },
    };
}

Status install_package(std::span<const std::uint8_t> archive, const fs::path& app_dir,
                       const PackageLimits& limits, const SwapSteps& steps,
                       const BeforeSwap& before_swap) {
    struct stat installed {};
    if (::stat(app_dir.c_str(), &installed) != 0 || !S_ISDIR(installed.st_mode)) {
        return Error{errors::install_failed("reading the installed directory", os_text(errno))};
    }

    auto made = make_sibling_dir(app_dir, "update");
    if (auto* error = std::get_if<Error>(&made)) return *error;
    const fs::path staging = std::get<fs::path>(made);
    if (Status error = unpack_package(archive, staging, limits)) {
        remove_quietly(staging);
        return error;
    }
    // mkdtemp made the staging directory 0700 and the unpacker ignores a mode listed for the top,
    // so the installed directory's mode is carried over here; otherwise other users would lose
    // access after the swap.
    if (::chmod(staging.c_str(), installed.st_mode & 07777) != 0) {
        // Kept first, because the clean-up makes system calls that may change errno.
        const int code = errno;
        remove_quietly(staging);
        return Error{errors::install_failed("staging", os_text(code))};
    }
    if (before_swap) {
        // The hook sees the complete new version while the installed one is still untouched; an
        // error from it ends the update and is returned as it is.
        if (Status refused = before_swap(staging)) {
            remove_quietly(staging);
            return refused;
        }
    }

    // One atomic exchange: the new version takes the name, the old one the staging name.
    if (steps.exchange(staging.c_str(), app_dir.c_str()) == 0) {
        // `staging` now names the old version, so this deletes what was replaced.
        remove_quietly(staging);
        return std::nullopt;
    }
    // These three codes are taken to mean that the exchange is not available here. On any other,
    // the two renames are not tried and the installed version keeps its place.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        const int code = errno;
        remove_quietly(staging);
        return Error{errors::install_failed("replacing the application", os_text(code))};
    }

    // A file system without the exchange: two renames, the old version kept aside until the
    // new one is in place, and put back if it cannot be.
    auto aside = make_sibling_dir(app_dir, "previous");
    if (auto* error = std::get_if<Error>(&aside)) {
        remove_quietly(staging);
        return *error;
    }
    const fs::path previous = std::get<fs::path>(aside);
    // rename may put a directory over an empty one, so the fresh `previous` both reserves the name
    // and serves as the destination.
    if (steps.rename(app_dir.c_str(), previous.c_str()) != 0) {
        const int code = errno;
        ::rmdir(previous.c_str());
        remove_quietly(staging);
        return Error{errors::install_failed("moving the old version aside", os_text(code))};
    }
    // Between the two renames nothing stands under the application's name, so a failure here first
    // tries to move the old version back.
    if (steps.rename(staging.c_str(), app_dir.c_str()) != 0) {
        const int code = errno;
        // If that fails too, `previous` is left alone, being the only copy of the old version, and
        // stderr says where it is. The caller still gets the code of the rename that failed first.
        if (steps.rename(previous.c_str(), app_dir.c_str()) != 0) {
            std::fprintf(stderr, "tamwick: the previous version stays in %s: %s\n",
                         previous.c_str(), std::strerror(errno));
        }
        remove_quietly(staging);
        return Error{errors::install_failed("moving the new version in", os_text(code))};
    }
    // The old version is given up only now that the new one has its place.
    remove_quietly(previous);
    return std::nullopt;
}

}  // namespace tamwick::updater
