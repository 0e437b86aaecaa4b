// A page's bridge message, read by the decoder and routed through the real capability table to
// stub handlers. Beyond "no crash": a call is answered exactly once, a handler only ever sees
// arguments that fit its declared list, and no call from remote content or another window
// reaches a handler.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/permissions.h"
#include "fuzz_check.h"
#include "shell/bridge_codec.h"
#include "shell/command_names.h"
#include "shell/router.h"

namespace {

using namespace tamwick;

// The argument lists the host's handlers declare, with handlers that only check and echo.
std::vector<CommandEntry> stub_commands() {
    const std::vector<Parameter> no_args;
    const std::vector<Parameter> request_id = {{"rid", ArgType::kInteger}};
    return {
        {commands::kLoadAuthSession, no_args, {}},
        {commands::kSaveAuthSession, {{"sessionJson", ArgType::kString, true}}, {}},
        {commands::kClearAuthSession, no_args, {}},
        {commands::kHttpFetch, {{"clientConfig", ArgType::kObject}}, {}},
        {commands::kHttpFetchSend, request_id, {}},
        {commands::kHttpFetchReadBody, request_id, {}},
        {commands::kHttpFetchCancel, request_id, {}},
        {commands::kHttpFetchCancelBody, request_id, {}},
        {commands::kOpenUrl,
         {{"url", ArgType::kString, true}, {"with", ArgType::kString, false}},
         {}},
        {commands::kWriteClipboardText,
         {{"text", ArgType::kString, true}, {"label", ArgType::kString, false}},
         {}},
    };
}

bool fits(const Json& value, ArgType type) {
    switch (type) {
        case ArgType::kString:
            return value.is_string();
        case ArgType::kNumber:
            return value.is_number();
        case ArgType::kInteger:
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

struct Probe {
    int handled = 0;
};

Router& router(Probe& probe) {
    static Router instance = [&probe] {
        Router made(app_capabilities());  // the host's own capability table
        for (CommandEntry entry : stub_commands()) {
            const std::vector<Parameter> declared = entry.args;
            entry.handler = [declared, &probe](const Json& args, const Caller&, Reply reply) {
                ++probe.handled;
                FUZZ_CHECK(args.is_object());
                for (const Parameter& arg : declared) {
                    const auto found = args.find(arg.name);
                    if (found == args.end() || found->is_null()) {
                        FUZZ_CHECK(!arg.required);
                    } else {
                        FUZZ_CHECK(fits(*found, arg.type));
                    }
                }
                // A handler that throws must still leave the call answered, once.
                if (args.contains("throw")) throw std::runtime_error("stub failure");
                reply(args);
            };
            FUZZ_CHECK(!made.add(std::move(entry)));
        }
        return made;
    }();
    return instance;
}

Probe& probe() {
    static Probe instance;
    return instance;
}

// Routes one call as `caller`; answers whether a handler ran, after checking the reply.
bool route(const BridgeCall& call, const Caller& caller) {
    Probe& counter = probe();
    const int handled_before = counter.handled;
    int answers = 0;
    router(counter).dispatch(call.command, call.args, caller, [&](CommandResult result) {
        ++answers;
        if (const auto* error = std::get_if<Error>(&result)) {
            FUZZ_CHECK(!error->message.empty());
            FUZZ_CHECK(!answer_envelope(result));
        } else {
            const auto envelope = answer_envelope(result);
            FUZZ_CHECK(envelope && !envelope->empty());
        }
    });
    // Stub handlers answer at once, so every call is settled by now.
    FUZZ_CHECK(answers == 1);
    return counter.handled > handled_before;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = parse_bridge_message(text);
    if (const auto* error = std::get_if<Error>(&parsed)) {
        FUZZ_CHECK(!error->message.empty());
        return 0;
    }
    const BridgeCall& call = std::get<BridgeCall>(parsed);

    Caller page;
    page.window_label = kMainWindowLabel;
    page.origin = "tamwick://localhost";
    page.local_content = true;
    route(call, page);

    Caller remote = page;
    remote.origin = "https://elsewhere.example";
    remote.local_content = false;
    FUZZ_CHECK(!route(call, remote));

    Caller other_window = page;
    other_window.window_label = "popup";
    FUZZ_CHECK(!route(call, other_window));
    return 0;
}
