// The vocabulary of grants: capability tables (which window, serving which content, may call
// which command) and the URL scopes that go with the plugins. Plain data and pure checks; the
// router is the one gate that consults a table, and handlers only ever receive their scope as a
// value. The host's own table is made in app/permissions.cpp.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command.h"

namespace tamwick {

// One grant: these commands, to calls from these windows (and only from the host's own content
// when `local_only`).
struct Capability {
    std::string identifier;
    std::vector<std::string> windows;
    bool local_only = true;
    std::set<std::string, std::less<>> commands;
};

// Everything the gate needs. Deny by default: a command reaches its handler only when a
// capability grants it to the calling window, or when it is one of the host's own commands.
struct CapabilityTable {
    std::vector<Capability> capabilities;
    // The host's own commands: open to the listed windows, for local content, without an entry.
    std::set<std::string, std::less<>> host_commands;
    std::vector<std::string> host_command_windows;

    bool permits(std::string_view command, const Caller& caller) const;
};

// A list of URL patterns. `*` stands for any run of characters (`**` is the same, written where
// a path is meant). A URL is allowed when it is a well-formed absolute URI, matches an allow
// pattern and no deny pattern.
struct UrlScope {
    std::vector<std::string> allow;
    std::vector<std::string> deny;

    bool allows(std::string_view url) const;
};

// Scope of the HTTP plugin: the service origin over HTTPS, every path on it. The plugin holds
// the URLs it is given to this scope in their canonical spelling (see http::scoped_url), so
// that case, default ports and user-info tricks cannot slip past the pattern.
struct HttpScope {
    UrlScope urls;
    bool allows(std::string_view url) const { return urls.allows(url); }
};

// Every path on `origin` ("https://host[:port]").
HttpScope http_scope_for_origin(std::string_view origin);

// Scope of the link opener: web, mail and telephone addresses.
struct OpenerScope {
    UrlScope urls;
    bool allows(std::string_view url) const { return urls.allows(url); }
};

// Matches `text` against a pattern in which `*` is any run of characters (including none).
bool glob_match(std::string_view pattern, std::string_view text);

inline constexpr const char* kMainWindowLabel = "main";

}  // namespace tamwick
