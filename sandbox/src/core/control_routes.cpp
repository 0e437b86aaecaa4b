// Development controls under /sandbox/: the core's own (health, reset, faults, served files,
// bulk bytes for transfer benchmarks, the count of /v1 calls) and those the areas add. JSON in,
// JSON out.
#include <nlohmann/json.hpp>

#include "core/database.h"
#include "core/envelope.h"
#include "core/json_input.h"
#include "core/request_body.h"
#include "core/routes.h"

namespace sandbox {

namespace {

using nlohmann::json;

void reply(httplib::Response& response, int status, const json& body) {
    response.status = status;
    response.set_content(json_text(body), "application/json; charset=utf-8");
}

void reply_error(httplib::Response& response, int status, const std::string& text) {
    reply(response, status, json{{"error", text}});
}

// The request's body under the shared cap; false (with the answer given) when refused.
bool read_body(const httplib::Request& request, const httplib::ContentReader& reader,
               RequestBody& body, httplib::Response& response) {
    // On a refusal the answer is already set, so the caller must return without replying again.
    if (auto refusal = read_request_body(request, reader, body)) {
        reply_error(response, refusal->status, refusal->message);
        return false;
    }
    return true;
}

// The JSON object of a control request; an empty body counts as {}.
std::optional<json> body_object(const RequestBody& body, httplib::Response& response) {
    // A body of nothing but whitespace counts as empty too, so "\r\n" gives {} rather than a parse
    // error.
    if (body.text.find_first_not_of(" \t\r\n") == std::string::npos) return json::object();
    auto parsed = parse_request_json(body.text);
    if (auto* error = std::get_if<std::string>(&parsed)) {
        reply_error(response, 400, *error);
        return std::nullopt;
    }
    // Valid JSON such as [] or 5 stops here, because handlers look fields up by name.
    if (!std::get<json>(parsed).is_object()) {
        reply_error(response, 400, "the body must be a JSON object");
        return std::nullopt;
    }
    return std::get<json>(std::move(parsed));
}

// Runs a control under the database lock; a database failure becomes a 500 answer.
template <typename Action>
void with_db(SandboxState& state, httplib::Response& response, Action action) {
    // The lock is taken inside the try block, so unwinding releases it before the error answer is
    // built. That answer replaces any status and body the action had already set; headers it added
    // stay.
    try {
        std::lock_guard lock(state.db_mutex);
        action(*state.db);
    } catch (const std::exception& error) {
        reply_error(response, 500, std::string("sandbox failure: ") + error.what());
    }
}

void run_control(SandboxState& state, const ControlHandler& handler,
                 const httplib::Request& request, const json& body, httplib::Response& response) {
    // ControlRequest holds references to the query, body and settings, so a handler must not keep
    // it after returning. The time is read once the lock is held, so it is when the control runs,
    // not when the request began to wait.
    with_db(state, response, [&](Db& db) {
        const ControlRequest control{request.params, body, now_ms(), state.settings};
        const auto answer = handler(db, control);
        reply(response, answer.status, answer.body);
    });
}

void install_area_controls(httplib::Server& server, SandboxState& state) {
    for (const auto& route : state.controls.routes()) {
        // Points into the registry's vector, and adding a route later could move its elements and
        // leave this pointer dangling. Areas must therefore finish registering before the routes
        // are installed, and `state` must outlive the server.
        const ControlHandler* handler = &route.handler;
        if (route.method == "GET") {
            server.Get(route.path, [&state, handler](const httplib::Request& request,
                                                     httplib::Response& response) {
                // GET controls see {} as their body and take their input from the query. The
                // temporary object lives until run_control returns.
                run_control(state, *handler, request, json::object(), response);
            });
        } else {
            server.Post(route.path, [&state, handler](const httplib::Request& request,
                                                      httplib::Response& response,
                                                      const httplib::ContentReader& reader) {
                RequestBody body;
                // The body is read and parsed before run_control takes the database lock, so a
                // slow upload does not hold up other controls.
                if (!read_body(request, reader, body, response)) return;
                const auto object = body_object(body, response);
                if (!object) return;
                run_control(state, *handler, request, *object, response);
            });
        }
    }
}

}  // namespace

void install_control_routes(httplib::Server& server, SandboxState& state) {
    // Needs neither the database nor its lock, so it can answer while a control is running.
    server.Get("/sandbox/health", [](const httplib::Request&, httplib::Response& response) {
        reply(response, 200, json{{"ok", true}});
    });

    // Bulk bytes for transfer benchmarks: a body of the asked size, and the size of what was
    // sent (a multipart upload counts its parts).
    server.Get("/sandbox/bytes", [](const httplib::Request& request, httplib::Response& response) {
        constexpr long long kMaxBytes = 64LL << 20;
        // Stays -1 when std::stoll throws, whether `size` is missing, not a number or too large
        // for the type, so the range check below answers all of these. The upper limit itself, 64
        // << 20 = 67108864 bytes, is allowed.
        long long size = -1;
        try {
            size = std::stoll(request.get_param_value("size"));
        } catch (const std::exception&) {
        }
        if (size < 0 || size > kMaxBytes) {
            reply_error(response, 400, "size must be a number of bytes from 0 to 64 MiB");
            return;
        }
        response.set_content(std::string(static_cast<std::size_t>(size), 'x'),
                             "application/octet-stream");
    });
    server.Post("/sandbox/bytes", [](const httplib::Request& request, httplib::Response& response,
                                     const httplib::ContentReader& reader) {
        RequestBody body;
        if (!read_body(request, reader, body, response)) return;
        // Adds the contents of the parts to the plain text: an empty text with parts of 10 and 20
        // bytes gives 30. Part names and file names are listed but not counted.
        std::size_t received = body.text.size();
        json parts = json::array();
        for (const auto& [name, part] : body.parts) {
            received += part.content.size();
            parts.push_back(
                {{"name", name}, {"filename", part.filename}, {"size", part.content.size()}});
        }
        reply(response, 200, json{{"received", received}, {"parts", parts}});
    });

    server.Post("/sandbox/reset",
                [&state](const httplib::Request& request, httplib::Response& response,
                         const httplib::ContentReader& reader) {
                    RequestBody body;
                    // The content is not used, but a handler given a ContentReader has to take the
                    // body off the connection itself. A refused body also stops the reset before
                    // anything is cleared.
                    if (!read_body(request, reader, body, response)) return;
                    // A reset starts the next test from nothing: faults go with the data.
                    state.faults.clear_all();
                    // If this fails the answer is 500, yet the faults are already gone. The count
                    // of calls is kept, as it has its own reset.
                    with_db(state, response, [&](Db& db) {
                        reset_database(db);
                        reply(response, 200, json{{"ok", true}});
                    });
                });

    // The count of /v1 calls since start or the last reset of the count (not of the data).
    server.Get("/sandbox/calls", [&state](const httplib::Request&, httplib::Response& response) {
        // The counter has its own mutex, so neither this nor its reset takes the database lock.
        reply(response, 200, state.calls.snapshot());
    });
    server.Post("/sandbox/calls/reset",
                [&state](const httplib::Request& request, httplib::Response& response,
                         const httplib::ContentReader& reader) {
                    RequestBody body;
                    if (!read_body(request, reader, body, response)) return;
                    state.calls.reset();
                    reply(response, 200, json{{"ok", true}});
                });

    server.Post("/sandbox/fault",
                [&state](const httplib::Request& request, httplib::Response& response,
                         const httplib::ContentReader& reader) {
                    RequestBody body;
                    if (!read_body(request, reader, body, response)) return;
                    const auto object = body_object(body, response);
                    if (!object) return;
                    // Gives either an error text, answered with 400 before any fault is changed,
                    // or the fault together with the method it applies to.
                    auto parsed = parse_fault(*object);
                    if (auto* error = std::get_if<std::string>(&parsed)) {
                        reply_error(response, 400, *error);
                        return;
                    }
                    auto& fault = std::get<FaultRequest>(parsed);
                    state.faults.set(fault.method, fault.fault);
                    reply(response, 200, json{{"ok", true}, {"method", fault.method}});
                });

    server.Delete("/sandbox/fault",
                  [&state](const httplib::Request& request, httplib::Response& response,
                           const httplib::ContentReader& reader) {
                      RequestBody body;
                      if (!read_body(request, reader, body, response)) return;
                      // `method` is a query parameter here, not a body field. When present, even
                      // empty, it goes through the name check, so a mistyped name is not taken as
                      // a wish to clear every fault.
                      if (request.has_param("method")) {
                          const auto method = request.get_param_value("method");
                          if (!is_method_name(method)) {
                              reply_error(response, 400, "method must look like controller/method");
                              return;
                          }
                          state.faults.clear(method);
                      } else {
                          state.faults.clear_all();
                      }
                      reply(response, 200, json{{"ok", true}});
                  });

    // The group also matches slashes, so /sandbox/files/a/b.png looks up "a/b.png".
    server.Get(R"(/sandbox/files/(.+))", [&state](const httplib::Request& request,
                                                  httplib::Response& response) {
        const std::string path = request.matches[1];
        with_db(state, response, [&](Db& db) {
            // Files live in the database, looked up by exact path: no file system path is
            // ever built from the request.
            auto row = db.prepare("SELECT content_type, body FROM files WHERE path = ?", path);
            if (!row.step()) {
                reply_error(response, 404, "no such file");
                return;
            }
            response.set_header("X-Content-Type-Options", "nosniff");
            // Served SVG stays an image: no scripts, even when opened on its own.
            response.set_header("Content-Security-Policy",
                                "default-src 'none'; style-src 'unsafe-inline'");
            // A client may reuse its copy for an hour without asking, so new content under the
            // same path, or a reset, can go unnoticed that long.
            response.set_header("Cache-Control", "public, max-age=3600");
            // Column 1 is the body and column 0 its content type; both follow the order of the
            // SELECT above.
            response.set_content(row.text(1), row.text(0).c_str());
        });
    });

    // httplib takes the first route that matches, so the core's controls win over an area's with
    // the same method and path. The registry does not notice such a clash, since it knows only the
    // routes added to it.
    install_area_controls(server, state);
}

// Must be installed after every other route: these patterns match all paths, and the first match
// wins. GET has no fallback here. The body is read before the 404, so one that is refused gets its
// own error instead.
void install_fallback_routes(httplib::Server& server) {
    auto not_found = [](const httplib::Request& request, httplib::Response& response,
                        const httplib::ContentReader& reader) {
        RequestBody body;
        if (!read_body(request, reader, body, response)) return;
        reply_error(response, 404, "no such route: " + request.path);
    };
    server.Post(R"(/.*)", not_found);
    server.Put(R"(/.*)", not_found);
    server.Patch(R"(/.*)", not_found);
    server.Delete(R"(/.*)", not_found);
}

}  // namespace sandbox
