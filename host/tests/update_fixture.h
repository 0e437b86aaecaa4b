// What the updater's tests share: a private temporary folder, a minisign key pair made by the
// minisign tool itself (so the checks meet the real format, not a copy of our reading of it),
// update packages built with libarchive from a list of entries, and a byte-for-byte picture of
// a directory tree.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base64.h"

namespace tamwick::testing_update {

namespace fs = std::filesystem;

class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "tamwick-update-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

inline std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void write_text(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

inline std::string base64_of(const std::string& text) {
    const auto bytes = bytes_of(text);
    return base64_encode(bytes);
}

// Runs a shell command line; the test fails when it does not exit with 0.
inline void run_or_fail(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("command failed: " + command);
    }
}

// A key pair made by `minisign -G`, and signatures made by `minisign -S`.
class MinisignKeys {
  public:
    MinisignKeys() {
        run_or_fail("minisign -G -W -p " + pub().string() + " -s " + key().string() +
                    " >/dev/null");
    }
    // The public key as the build setting carries it: base64 of the key file.
    std::string public_key_setting() const { return base64_of(read_text(pub())); }
    std::string key_file_text() const { return read_text(pub()); }

    // The signature file for `content`, base64-encoded as a manifest carries it. Pre-hashed
    // ("ED", minisign's default) or, with `legacy`, over the content itself ("Ed").
    std::string sign(const std::vector<std::uint8_t>& content, bool legacy = false) const {
        const fs::path file = dir_.path() / "package";
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(content.data()),
                      static_cast<std::streamsize>(content.size()));
        }
        run_or_fail(std::string("minisign -S ") + (legacy ? "-l " : "") + "-s " + key().string() +
                    " -t 'tamwick test package' -m " + file.string() + " >/dev/null");
        return base64_of(read_text(file.string() + ".minisig"));
    }

    // The same, with `comment` as the signature's trusted comment.
    std::string sign_as(const std::vector<std::uint8_t>& content,
                        const std::string& comment) const {
        const fs::path file = dir_.path() / "package";
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(content.data()),
                      static_cast<std::streamsize>(content.size()));
        }
        run_or_fail("minisign -S -s " + key().string() + " -t '" + comment + "' -m " +
                    file.string() + " >/dev/null");
        return base64_of(read_text(file.string() + ".minisig"));
    }

  private:
    fs::path pub() const { return dir_.path() / "key.pub"; }
    fs::path key() const { return dir_.path() / "key.sec"; }
    TempDir dir_;
};

// One entry of a package, as tar writes it.
struct PackageEntry {
    std::string path;
    mode_t type = AE_IFREG;  // AE_IFREG, AE_IFDIR, AE_IFLNK, AE_IFCHR, AE_IFIFO, ...
    std::string content{};   // a file's bytes
    std::string link{};      // a link's target (a hard link's when `hard_link`)
    mode_t mode = 0644;
    bool hard_link = false;
};

// A gzip tar of `entries`, in order.
inline std::vector<std::uint8_t> make_package(const std::vector<PackageEntry>& entries,
                                              bool gzip = true) {
    archive* writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    if (gzip) archive_write_add_filter_gzip(writer);
    std::vector<std::uint8_t> out(64 * 1024 * 1024);
    std::size_t used = 0;
    if (archive_write_open_memory(writer, out.data(), out.size(), &used) != ARCHIVE_OK) {
        throw std::runtime_error("archive_write_open_memory failed");
    }
    for (const PackageEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.c_str());
        archive_entry_set_perm(entry, e.mode);
        if (e.hard_link) {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.link.c_str());
            archive_entry_set_size(entry, 0);
        } else {
            archive_entry_set_filetype(entry, e.type);
            if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, e.link.c_str());
            if (e.type == AE_IFCHR) archive_entry_set_rdev(entry, makedev(1, 3));
            archive_entry_set_size(entry, e.type == AE_IFREG ? e.content.size() : 0);
        }
        archive_write_header(writer, entry);
        if (!e.hard_link && e.type == AE_IFREG && !e.content.empty()) {
            archive_write_data(writer, e.content.data(), e.content.size());
        }
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    out.resize(used);
    return out;
}

// A good package: the executable, a library folder with a file, and a link that stays inside.
inline std::vector<PackageEntry> good_entries(const std::string& version) {
    return {
        {.path = "./", .type = AE_IFDIR, .mode = 0755},
        {.path = "./tamwick-desktop", .content = "#!/bin/sh\necho " + version + "\n", .mode = 0755},
        {.path = "./lib/", .type = AE_IFDIR, .mode = 0755},
        {.path = "./lib/libtamwick.so.1", .content = "library " + version},
        {.path = "./lib/libtamwick.so", .type = AE_IFLNK, .link = "libtamwick.so.1", .mode = 0777},
        {.path = "./share/notes.txt", .content = "notes " + version},
    };
}

// Every entry below `root`: its type, permissions and content or link target, links never
// followed. Two equal pictures mean the trees are byte-for-byte the same.
inline std::map<std::string, std::string> picture_of(const fs::path& root) {
    std::map<std::string, std::string> picture;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path& path = it->path();
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("lstat failed");
        std::string what = std::to_string(st.st_mode) + " ";
        if (S_ISREG(st.st_mode)) what += read_text(path);
        if (S_ISLNK(st.st_mode)) what += fs::read_symlink(path).string();
        picture[fs::relative(path, root).string()] = what;
    }
    struct stat top {};
    ::lstat(root.c_str(), &top);
    picture["."] = std::to_string(top.st_mode);
    return picture;
}

// The names beside `dir` in its parent folder, `dir` itself included.
inline std::vector<std::string> names_beside(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tamwick::testing_update
