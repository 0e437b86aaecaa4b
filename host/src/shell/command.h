// The contract between the command router and the handlers behind it.
//
// A page call names a command and passes one JSON argument object. The router checks the
// caller against the capability table and the arguments against the command's declared list,
// then hands the call to the handler. A handler answers exactly once through its Reply, from
// any thread; the bridge delivers the answer to the page on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "core/error.h"

namespace tamwick {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// A JSON value (null for "no result"), raw bytes (delivered as an ArrayBuffer), or an error.
// An Error reaches the page as its plain message.
using CommandResult = std::variant<Json, Bytes, Error>;

// Who is calling. Ids that commands hand out (HTTP request and body ids) belong to one web view.
struct Caller {
    std::uint64_t webview_id = 0;
    std::string window_label;    // "main"
    std::string origin;          // the page's origin, e.g. "tamwick://localhost"
    bool local_content = false;  // the page is served by the host itself
};

// Completes a call. Must be called exactly once; may be called from any thread.
using Reply = std::function<void(CommandResult)>;

enum class ArgType { kString, kNumber, kInteger, kBoolean, kObject, kArray };

struct Parameter {
    std::string name;  // camel case, as the page sends it
    ArgType type;
    bool required = true;  // an optional argument may be missing or null
};

// The arguments are the handler's to keep: a handler that hands work on moves them along
// instead of copying (a request body can be large).
using Handler = std::function<void(Json args, const Caller& caller, Reply reply)>;

struct CommandEntry {
    std::string name;  // "load_auth_session", "plugin:http|fetch", ...
    std::vector<Parameter> args;
    Handler handler;
};

}  // namespace tamwick
