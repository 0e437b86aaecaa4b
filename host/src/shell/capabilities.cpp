#include "shell/capabilities.h"

#include <glib.h>

#include <algorithm>

namespace tamwick {

namespace {

bool window_listed(const std::vector<std::string>& windows, const std::string& label) {
    return std::find(windows.begin(), windows.end(), label) != windows.end();
}

}  // namespace

bool CapabilityTable::permits(std::string_view command, const Caller& caller) const {
    // Remote content never reaches a command, whatever the table says about the window.
    if (host_commands.count(command) > 0) {
        return caller.local_content && window_listed(host_command_windows, caller.window_label);
    }
    for (const Capability& capability : capabilities) {
        if (capability.local_only && !caller.local_content) continue;
        if (!window_listed(capability.windows, caller.window_label)) continue;
        if (capability.commands.count(command) > 0) return true;
    }
    return false;
}

bool glob_match(std::string_view pattern, std::string_view text) {
    // Iterative wildcard match with one backtrack point: linear in practice, no recursion.
    std::size_t p = 0, t = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            while (p < pattern.size() && pattern[p] == '*') ++p;
            star = p;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool UrlScope::allows(std::string_view url) const {
    const std::string text(url);
    // Anything that is not one clean absolute URI (spaces, control characters, bad escapes)
    // is out of scope before any pattern is tried: GLib alone lets blanks through.
    const auto blank_or_control = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    };
    if (std::any_of(text.begin(), text.end(), blank_or_control)) return false;
    if (!g_uri_is_valid(text.c_str(), G_URI_FLAGS_NONE, nullptr)) return false;
    const auto matches = [&](const std::string& pattern) { return glob_match(pattern, url); };
    if (std::any_of(deny.begin(), deny.end(), matches)) return false;
    return std::any_of(allow.begin(), allow.end(), matches);
}

HttpScope http_scope_for_origin(std::string_view origin) {
    return HttpScope{UrlScope{.allow = {std::string(origin) + "/**"}, .deny = {}}};
}

}  // namespace tamwick
