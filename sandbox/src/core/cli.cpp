/*
 * Turns the argument list into ServerOptions, or into a CliExit with the status and text to end
 * on. Parsing first collects every option into a map from name to value, and only then checks
 * required options, ranges and files, so the order of the arguments does not matter to those
 * checks. The areas' own options are looked up by area_options, which feeds both the parser and
 * the usage text, so an option that an area declares is accepted and documented together.
 */
#include "core/cli.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>

#include "core/area.h"

namespace sandbox {

namespace {

CliExit bad(const std::string& message) { return CliExit{2, message + "\n" + usage_text()}; }

std::optional<int> parse_port(const std::string& text) {
    // The five-character cap keeps std::stoi within int; "99999" still converts and is then
    // refused by the check against 65535. Leading zeros pass, so "00080" is port 80.
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int port = std::stoi(text);
    if (port > 65535) return std::nullopt;
    return port;
}

bool readable_file(const std::string& path) {
    std::error_code error;
    // The overload with an error code reports a missing path as false instead of throwing.
    // Directories are refused here as well, before the stream is tried.
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream file(path);
    return file.good();
}

// The options that areas declare, by their command-line name ("--updates").
std::map<std::string, const AreaOption*> area_options() {
    std::map<std::string, const AreaOption*> options;
    for (const Area* area : ordered_areas()) {
        // The map points into the areas' own option lists, so those must outlive it. If two areas
        // declare the same name, the later one in order replaces the earlier.
        for (const auto& option : area->options) options["--" + option.name] = &option;
    }
    return options;
}

}  // namespace

std::string usage_text() {
    std::string usage =
        "usage: tamwick-sandbox --port PORT --data DIR --cert CRT --key KEY [--host ADDRESS]\n";
    const auto options = area_options();
    if (!options.empty()) {
        usage += "                     ";
        for (const auto& [name, option] : options) {
            usage += " [" + name + " " + option->value_name + "]";
        }
        usage += "\n";
    }
    usage +=
        "  --port PORT     port to listen on (0 picks a free one)\n"
        "  --data DIR      directory of the data file (created and seeded when new)\n"
        "  --cert CRT      TLS certificate (PEM)\n"
        "  --key KEY       private key of the certificate (PEM)\n"
        "  --host ADDRESS  address to listen on (default 127.0.0.1)\n";
    for (const auto& [name, option] : options) {
        auto head = "  " + name + " " + option->value_name;
        // Pads to column 18, where the help of the fixed options above starts, but leaves at least
        // one space: a head of 20 characters becomes 21.
        head.resize(std::max<std::size_t>(head.size() + 1, 18), ' ');
        usage += head + option->help + "\n";
    }
    return usage;
}

std::variant<ServerOptions, CliExit> parse_command_line(const std::vector<std::string>& args) {
    std::map<std::string, std::string> values;
    static const char* const kNames[] = {"--port", "--data", "--cert", "--key", "--host"};
    const auto options_of_areas = area_options();
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        // Help ends parsing at once, so it needs no required options, but a bad argument before it
        // is reported first.
        if (name == "--help" || name == "-h") return CliExit{0, usage_text()};
        std::optional<std::string> value;
        // Splits at the first "=", so a value may hold more of them: "--data=a=b" gives the name
        // "--data" and the value "a=b".
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        bool known = options_of_areas.contains(name);
        for (const char* known_name : kNames) known = known || name == known_name;
        if (!known) return bad("tamwick-sandbox: unknown argument: " + name);
        if (values.contains(name)) return bad("tamwick-sandbox: " + name + " given twice");
        if (!value) {
            if (i + 1 >= args.size()) return bad("tamwick-sandbox: " + name + " needs a value");
            // Takes the next argument as the value whatever it looks like, and steps past it so
            // that the loop does not read it as an option.
            value = args[++i];
        }
        values[name] = *value;
    }

    // Comes before the required check so that a port given but empty, as in "--port=", gets the
    // message about the range and not "is required".
    if (values.contains("--port") && !parse_port(values["--port"])) {
        return bad("tamwick-sandbox: --port must be a number from 0 to 65535");
    }
    for (const char* required : {"--port", "--data", "--cert", "--key"}) {
        if (!values.contains(required) || values[required].empty()) {
            return bad(std::string("tamwick-sandbox: ") + required + " is required");
        }
    }
    ServerOptions options;
    const auto port = parse_port(values["--port"]);
    if (!port) return bad("tamwick-sandbox: --port must be a number from 0 to 65535");
    options.port = *port;
    options.data_dir = values["--data"];
    options.cert_file = values["--cert"];
    options.key_file = values["--key"];
    if (values.contains("--host")) {
        if (values["--host"].empty()) return bad("tamwick-sandbox: --host must not be empty");
        options.host = values["--host"];
    }
    for (const auto& [name, option] : options_of_areas) {
        if (!values.contains(name)) continue;
        if (values[name].empty()) return bad("tamwick-sandbox: " + name + " must not be empty");
        // Stored under the area's bare name, without the dashes: "--updates" is kept as "updates".
        options.area_options[option->name] = values[name];
    }
    if (!readable_file(options.cert_file)) {
        return bad("tamwick-sandbox: cannot read the certificate file " +
                   options.cert_file.string());
    }
    if (!readable_file(options.key_file)) {
        return bad("tamwick-sandbox: cannot read the key file " + options.key_file.string());
    }
    return options;
}

}  // namespace sandbox
