// The one gate between the page and native code. Every call is checked against the capability
// table of the calling window (deny by default), then against the command's declared argument
// list, and only then handed to the command's handler. Every call is answered: an unknown or
// refused command, or bad arguments, settle the page's promise with an error text.
#pragma once

#include <map>
#include <string>

#include "shell/command.h"

namespace tamwick {

class Router {
public:
    // Registers a command. Registering a name twice replaces the earlier handler.
    void add(CommandSpec spec);

    // Checks and runs one call. `reply` is called exactly once, possibly from another thread.
    void dispatch(const std::string& command, const Json& args, const Caller& caller,
                  Reply reply) const;

    bool has(const std::string& command) const { return commands_.count(command) > 0; }

private:
    std::map<std::string, CommandSpec> commands_;
};

}  // namespace tamwick
