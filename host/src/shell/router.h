// The one gate between the page and native code. Every call is checked against the capability
// table of the calling window (deny by default), then against the command's declared argument
// list, and only then handed to the command's handler. Every call is answered: a refused
// command, one that is granted but served by nothing (yet), or bad arguments settle the page's
// promise with an error text; nothing hangs and nothing crashes.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "shell/capabilities.h"
#include "shell/command.h"

namespace tamwick {

class Router {
  public:
    // A router that gates calls with `capabilities` (the host's own: app_capabilities()).
    explicit Router(CapabilityTable capabilities);

    // Registers a command. A name registered twice is refused: the first handler stays, and
    // the refusal is kept for registration_error(), which start-up checks before it runs.
    // Answers the refusal as well.
    Status add(CommandEntry entry);

    // The first refused registration, if any.
    const Status& registration_error() const { return registration_error_; }

    // Checks and runs one call. `reply` is called exactly once, possibly from another thread:
    // with the handler's answer, or with an error text when the call is refused, unknown, has
    // bad arguments, or the handler throws or lets go of its reply without answering.
    void dispatch(const std::string& command, Json args, const Caller& caller, Reply reply) const;

    bool has(const std::string& command) const { return commands_.count(command) > 0; }

  private:
    CapabilityTable capabilities_;
    std::map<std::string, CommandEntry> commands_;
    Status registration_error_;
};

// Checks `args` against a declared argument list. Answers the refusal, naming the argument and
// the command, or nothing when the arguments fit.
Status check_arguments(const std::string& command, const std::vector<Parameter>& parameters,
                       const Json& args);

}  // namespace tamwick
