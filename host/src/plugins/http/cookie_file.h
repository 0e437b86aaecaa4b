// The cookie store's file: one cookie per line in the Netscape format that libcurl reads and
// writes. Written whole, atomically, readable by the owner only, since cookies carry sessions.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"

namespace tamwick::http {

// The cookie lines of the file. An absent file holds no cookies; nothing (no value) when the
// file cannot be read or is not a cookie file.
std::optional<std::vector<std::string>> read_cookie_file(const std::filesystem::path& file);

// Replaces the file with these lines: written to a private temporary file beside it, flushed,
// then renamed over it, so a crash leaves the old file or the new one, never half of one.
// Answers why not on failure.
Status write_cookie_file(const std::filesystem::path& file, const std::vector<std::string>& lines);

// Whether a line is a cookie in the Netscape format (seven tab-separated fields).
bool is_cookie_line(const std::string& line);

}  // namespace tamwick::http
