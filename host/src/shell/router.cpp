/*
 * Takes a page call through a fixed sequence: permission, lookup, argument check, handler. A step
 * that fails answers with an error text and ends the call. The reply is wrapped before the first
 * step, so refusals, handler answers and exceptions all go through one shared object that lets a
 * single answer out. Commands are registered into a map beforehand, and dispatch only reads that
 * map and the capability table.
 */
#include "shell/router.h"

#include <atomic>
#include <exception>
#include <memory>
#include <utility>

#include "core/error_texts.h"

namespace tamwick {

namespace {

// Holds a call's reply so that it is answered exactly once: later answers are dropped, and a
// reply let go of without an answer (a handler that forgot it, a task dropped at shutdown)
// still settles the page's promise instead of leaving it hanging.
class ReplyOnce {
  public:
    ReplyOnce(Reply reply, std::string command)
        : reply_(std::move(reply)), command_(std::move(command)) {}
    ReplyOnce(const ReplyOnce&) = delete;
    ReplyOnce& operator=(const ReplyOnce&) = delete;

    // Runs when the last shared holder lets go, on whichever thread that is. After a real answer
    // the flag is already set, so this one is dropped.
    ~ReplyOnce() { answer(Error{errors::no_answer(command_)}); }

    void answer(CommandResult result) {
        // The atomic exchange picks one winner when two threads answer together: the first sees
        // false and goes on, the other sees true and returns.
        if (answered_.exchange(true)) return;
        try {
            reply_(std::move(result));
        } catch (...) {
            // The reply is the bridge's; nothing can be answered twice, so there is nothing
            // left to do but keep the failure from spreading into the handler.
        }
    }

  private:
    Reply reply_;
    std::string command_;
    std::atomic<bool> answered_{false};
};

const char* type_name(ArgType type) {
    switch (type) {
        case ArgType::kString:
            return "a string";
        case ArgType::kNumber:
            return "a number";
        case ArgType::kInteger:
            return "an integer";
        case ArgType::kBoolean:
            return "a boolean";
        case ArgType::kObject:
            return "an object";
        case ArgType::kArray:
            return "an array";
    }
    return "a value";
}

bool has_type(const Json& value, ArgType type) {
    switch (type) {
        case ArgType::kString:
            return value.is_string();
        case ArgType::kNumber:
            return value.is_number();
        case ArgType::kInteger:
            // Judged by how the JSON number is stored: a parsed 3 passes both as a number and as
            // an integer, 3.0 only as a number.
            return value.is_number_integer();
        case ArgType::kBoolean:
            return value.is_boolean();
        case ArgType::kObject:
            return value.is_object();
        case ArgType::kArray:
            return value.is_array();
    }
    return false;
}

std::string refusal(const std::string& command, [[maybe_unused]] const Caller& caller) {
    std::string text = errors::not_allowed(command);
#ifndef NDEBUG
    // The detail helps while developing; release builds keep the refusal short.
    text += " (window '" + caller.window_label + "', " +
            (caller.local_content ? "local" : "remote") + " content)";
#endif
    return text;
}

}  // namespace

Router::Router(CapabilityTable capabilities) : capabilities_(std::move(capabilities)) {}

Status Router::add(CommandEntry entry) {
    // Copied because the entry, its name included, is moved into the map below.
    std::string name = entry.name;
    if (commands_.count(name) > 0) {
        Error refused{errors::registered_twice(name)};
        if (!registration_error_) registration_error_ = refused;
        return refused;
    }
    commands_.emplace(std::move(name), std::move(entry));
    return std::nullopt;
}

Status check_arguments(const std::string& command, const std::vector<Parameter>& parameters,
                       const Json& args) {
    if (!args.is_object()) return Error{errors::arguments_not_object(command)};
    for (const Parameter& parameter : parameters) {
        const auto found = args.find(parameter.name);
        // Null counts as missing: a required argument is refused, an optional one skips the type
        // check. Arguments the list does not declare are not looked at and reach the handler as
        // sent.
        if (found == args.end() || found->is_null()) {
            if (parameter.required) return Error{errors::missing_argument(command, parameter.name)};
            continue;
        }
        if (!has_type(*found, parameter.type)) {
            return Error{
                errors::wrong_argument_type(command, parameter.name, type_name(parameter.type))};
        }
    }
    return std::nullopt;
}

void Router::dispatch(const std::string& command, Json args, const Caller& caller,
                      Reply reply) const {
    auto once = std::make_shared<ReplyOnce>(std::move(reply), command);
    // Permission comes before lookup, so a caller without a grant gets the same refusal whether or
    // not the command is registered.
    if (!capabilities_.permits(command, caller)) {
        once->answer(Error{refusal(command, caller)});
        return;
    }
    const auto found = commands_.find(command);
    if (found == commands_.end()) {
        once->answer(Error{errors::command_not_found(command)});
        return;
    }
    const CommandEntry& entry = found->second;
    if (auto problem = check_arguments(command, entry.args, args)) {
        once->answer(std::move(*problem));
        return;
    }
    try {
        // std::function needs a copyable target, so the lambda holds a shared_ptr, and copies of
        // the reply share one answered flag.
        entry.handler(std::move(args), caller,
                      [once](CommandResult result) { once->answer(std::move(result)); });
    } catch (const std::exception& error) {
        const std::string what = error.what();
        // If the handler answered before it threw, this answer is dropped.
        once->answer(Error{what.empty() ? errors::command_failed(command) : what});
    } catch (...) {
        once->answer(Error{errors::command_failed(command)});
    }
}

}  // namespace tamwick
