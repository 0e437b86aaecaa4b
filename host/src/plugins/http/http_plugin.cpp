/*
 * Connects five router commands to one shared TransferEngine and turns their JSON arguments into
 * typed calls. A fetch is parsed on a worker and then handed to create; the other commands read
 * the rid and call the engine directly, passing the caller's webview_id along as create does. The
 * handlers share ownership of the engine, so it can outlive the plugin, and the destructor
 * therefore stops it explicitly. A mutex-guarded list of weak pointers lets drop_document_requests
 * reach the live engines without a plugin object.
 */
#include "plugins/http/http_plugin.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "core/error_texts.h"
#include "plugins/http/request_config.h"
#include "plugins/http/transfer_engine.h"
#include "shell/command_names.h"

namespace tamwick {

namespace {

// What checking a request needs, shared by the calls that may outlive the plugin.
struct FetchContext {
    HttpScope scope;
    http::ClientDefaults defaults;
};

// Ids are whole numbers the host handed out; anything else (a negative number) names nothing.
std::optional<std::uint64_t> id_argument(const Json& args) {
    const Json& rid = args.at("rid");
    // Unsigned values are taken first, so ids above the signed maximum survive. The second test
    // catches a non-negative number stored as signed; -1 or 1.5 gives nothing.
    if (rid.is_number_unsigned()) return rid.get<std::uint64_t>();
    if (rid.is_number_integer() && rid.get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(rid.get<std::int64_t>());
    }
    return std::nullopt;
}

using EngineCall = void (http::TransferEngine::*)(std::uint64_t, std::uint64_t, Reply);

// The member pointer lets commands that need only a rid share one handler. An unusable rid is
// answered here and never reaches the engine.
CommandEntry id_command(std::string name, std::shared_ptr<http::TransferEngine> engine,
                        EngineCall call) {
    return CommandEntry{
        std::move(name),
        {{"rid", ArgType::kInteger}},
        [engine = std::move(engine), call](const Json& args, const Caller& caller, Reply reply) {
            const auto id = id_argument(args);
            if (!id) {
                reply(Error{errors::unknown_id(args.at("rid").dump())});
                return;
            }
            ((*engine).*call)(caller.webview_id, *id, std::move(reply));
        }};
}

// The live engines, for the shell's new-document hook, which has no handle on the plugin.
std::mutex live_mutex;
// Weak, so that the list does not keep an engine alive; users must lock an entry and skip it when
// that fails.
std::vector<std::weak_ptr<http::TransferEngine>> live_engines;

std::string user_agent() {
    // The version of the library loaded at run time, with the one compiled against as the
    // fallback.
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return std::string("libcurl/") + (info != nullptr ? info->version : LIBCURL_VERSION);
}

}  // namespace

HttpPlugin::HttpPlugin(Router& router, WorkerPool& pool, HttpPluginConfig config) {
    // Copies the scope and must stay ahead of the engine's construction, which moves config.scope
    // away; in the other order requests would be checked against a moved-from scope.
    auto context = std::make_shared<FetchContext>(
        FetchContext{config.scope, {config.page_origin, user_agent()}});
    engine_ = std::make_shared<http::TransferEngine>(
        http::EngineConfig{std::move(config.scope), std::move(config.cookie_file),
                           std::move(config.extra_ca_file), config.limits});
    {
        std::lock_guard lock(live_mutex);
        live_engines.push_back(engine_);
    }

    // The handler keeps a bare pointer, so the pool must exist for as long as the router can still
    // run this command.
    WorkerPool* workers = &pool;
    router.add(CommandEntry{
        commands::kHttpFetch,
        {{"clientConfig", ArgType::kObject}},
        [engine = engine_, context, workers](Json args, const Caller& caller, Reply reply) {
            // Checking a request (a large body included) is real work: off the caller.
            workers->post([engine, context, config = std::move(args.at("clientConfig")),
                           view = caller.webview_id, reply = std::move(reply)]() mutable {
                // Runs on a worker with everything captured by value, since the caller and its
                // arguments may be gone by now. `config` is moved on so that a large body is not
                // copied.
                auto parsed =
                    http::parse_client_config(std::move(config), context->scope, context->defaults);
                if (auto* error = std::get_if<Error>(&parsed)) {
                    reply(std::move(*error));
                    return;
                }
                engine->create(view, std::get<http::RequestConfig>(std::move(parsed)),
                               std::move(reply));
            });
        }});
    router.add(
        CommandEntry{commands::kHttpFetchSend,
                     {{"rid", ArgType::kInteger}, {"firstFrames", ArgType::kBoolean, false}},
                     [engine = engine_](const Json& args, const Caller& caller, Reply reply) {
                         const auto id = id_argument(args);
                         if (!id) {
                             reply(Error{errors::unknown_id(args.at("rid").dump())});
                             return;
                         }
                         // An absent or non-boolean firstFrames counts as false.
                         const auto asked = args.find("firstFrames");
                         const bool first_frames =
                             asked != args.end() && asked->is_boolean() && asked->get<bool>();
                         engine->send(caller.webview_id, *id, std::move(reply), first_frames);
                     }});
    router.add(id_command(commands::kHttpFetchReadBody, engine_, &http::TransferEngine::read_body));
    router.add(id_command(commands::kHttpFetchCancel, engine_, &http::TransferEngine::cancel));
    router.add(
        id_command(commands::kHttpFetchCancelBody, engine_, &http::TransferEngine::cancel_body));
}

HttpPlugin::~HttpPlugin() {
    {
        std::lock_guard lock(live_mutex);
        // Removes this plugin's entry along with expired ones. The lock ends with this block, so
        // stop() below runs without holding up other plugins or the new-document hook.
        std::erase_if(live_engines, [this](const auto& live) {
            const auto engine = live.lock();
            return !engine || engine == engine_;
        });
    }
    engine_->stop();
}

http::HeldCounts HttpPlugin::held(std::uint64_t webview_id) const {
    return engine_->held(webview_id);
}

void drop_document_requests(std::uint64_t webview_id) {
    std::lock_guard lock(live_mutex);
    for (const auto& live : live_engines) {
        // The locked pointer keeps the engine alive for the length of the call, even if its plugin
        // is being destroyed meanwhile.
        if (const auto engine = live.lock()) engine->drop_view(webview_id);
    }
}

}  // namespace tamwick
