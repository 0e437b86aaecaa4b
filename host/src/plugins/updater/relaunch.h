// Restarting after an update: the process is replaced by the executable at the path it was
// started from (now the new version), with the arguments, environment and working directory it
// was started with.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"

namespace tamwick::updater {

struct Launch {
    std::filesystem::path executable;    // absolute, resolved from /proc/self/exe
    std::vector<std::string> arguments;  // argv, the program name included
    std::vector<std::string> environment;
    std::string working_dir;  // empty when it could not be read
};

// Read at start-up, before the toolkit changes the environment. Nothing when the running
// executable cannot be located.
std::optional<Launch> current_launch(int argc, char** argv);

// Replaces the process. No file descriptor above standard error survives into the new image.
// Returns only when the executable cannot be started, with why.
Error relaunch(const Launch& launch);

}  // namespace tamwick::updater
