// The command line of tamwick-sandbox.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/server.h"

namespace sandbox {

struct CliExit {
    int status;  // 0 after --help, 2 for bad input
    std::string message;
};

std::string usage_text();
std::variant<ServerOptions, CliExit> parse_command_line(const std::vector<std::string>& args);

}  // namespace sandbox
