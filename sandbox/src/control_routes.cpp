// Development controls under /sandbox/: JSON in, JSON out. They stand in for what lies
// outside the service (the SMS gateway, the mobile app) and let tests steer it.
#include <nlohmann/json.hpp>

#include "controllers/desktop_auth.h"
#include "envelope.h"
#include "routes.h"
#include "seed/seed.h"

namespace sandbox {

namespace {

using nlohmann::json;

// A later call replaces the status and body of an earlier one, which lets with_db still turn a
// started answer into a 500.
void reply(httplib::Response& response, int status, const json& body) {
    response.status = status;
    response.set_content(json_text(body), "application/json; charset=utf-8");
}

// Errors share one shape, {"error": text}; the status tells the kinds apart.
void reply_error(httplib::Response& response, int status, const std::string& text) {
    reply(response, status, json{{"error", text}});
}

// The JSON object of a control request; an empty body counts as {}.
std::optional<json> body_object(const httplib::Request& request, httplib::Response& response) {
    // A body of blanks counts as empty too, so the handler's own field checks report what is
    // missing instead of a parse error.
    if (request.body.find_first_not_of(" \t\r\n") == std::string::npos) return json::object();
    // With exceptions switched off, bad JSON comes back as a discarded value. This runs outside
    // with_db, whose catch would not see a throw from here.
    auto body = json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        // The 400 is already written when nullopt is returned, so callers just return.
        reply_error(response, 400, "the body must be a JSON object");
        return std::nullopt;
    }
    return body;
}

// Gives nullopt alike for a missing field, another type and an empty string, so callers need one
// check. The contains test must come first, because operator[] on a const object requires the key
// to exist.
std::optional<std::string> text_field(const json& body, const char* name) {
    if (!body.contains(name) || !body[name].is_string()) return std::nullopt;
    auto value = body[name].get<std::string>();
    if (value.empty()) return std::nullopt;
    return value;
}

// Takes an id as a JSON integer or as decimal digits in a string, so 10005 and "10005" give the
// same result. Fractions such as 1.5 and text with a sign or spaces give nullopt.
std::optional<std::int64_t> id_field(const json& body, const char* name) {
    if (!body.contains(name)) return std::nullopt;
    const auto& value = body[name];
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_string()) {
        const auto text = value.get<std::string>();
        // Eighteen digits reach at most 999999999999999999, below the 64-bit limit of about
        // 9.2e18, so the stoll below cannot throw.
        if (text.empty() || text.size() > 18 ||
            text.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        return std::stoll(text);
    }
    return std::nullopt;
}

// Runs a control under the database lock; a database failure becomes a 500 answer.
template <typename Action>
void with_db(SandboxState& state, httplib::Response& response, Action action) {
    // The lock is taken inside the try, so an exception from the action unwinds and releases it
    // before the 500 is written. A return inside an action leaves just the action, not the
    // handler.
    try {
        std::lock_guard lock(state.db_mutex);
        action(*state.db);
    } catch (const std::exception& error) {
        reply_error(response, 500, std::string("sandbox failure: ") + error.what());
    }
}

}  // namespace

// The handlers capture state by reference and run for as long as the server does, so state must
// outlive the server.
void install_control_routes(httplib::Server& server, SandboxState& state) {
    server.Get("/sandbox/health", [](const httplib::Request&, httplib::Response& response) {
        // Takes no database lock, so a long-running action does not hold this answer up.
        reply(response, 200, json{{"ok", true}});
    });

    // Bulk bytes for transfer benchmarks: a body of the asked size, and the size of what was
    // sent (a multipart upload counts its parts).
    server.Get("/sandbox/bytes", [](const httplib::Request& request, httplib::Response& response) {
        // 64 << 20 is 67108864 bytes. The limit bounds memory, since the whole body is built as
        // one string.
        constexpr long long kMaxBytes = 64LL << 20;
        // Stays -1 when stoll throws for missing, non-numeric or out-of-range text, so the range
        // check below answers those cases as well.
        long long size = -1;
        try {
            size = std::stoll(request.get_param_value("size"));
        } catch (const std::exception&) {
        }
        if (size < 0 || size > kMaxBytes) {
            reply_error(response, 400, "size must be a number of bytes from 0 to 64 MiB");
            return;
        }
        response.set_content(std::string(static_cast<std::size_t>(size), 'x'), "application/octet-stream");
    });
    server.Post("/sandbox/bytes", [](const httplib::Request& request, httplib::Response& response) {
        // A multipart request has its content in files and not in body, so nothing is counted
        // twice. Parts of 3 and 4 bytes give received 7; a plain body of 10 bytes gives 10 and an
        // empty parts list.
        std::size_t received = request.body.size();
        json parts = json::array();
        for (const auto& [name, file] : request.files) {
            received += file.content.size();
            parts.push_back({{"name", name}, {"filename", file.filename}, {"size", file.content.size()}});
        }
        reply(response, 200, json{{"received", received}, {"parts", parts}});
    });

    server.Post("/sandbox/reset", [&state](const httplib::Request&, httplib::Response& response) {
        // A reset starts the next test from nothing: faults go with the data.
        state.faults.clear_all();
        // The faults are cleared before this and outside the lock, so they are gone even if the
        // reset fails and answers 500.
        with_db(state, response, [&](Db& db) {
            reset_database(db);
            reply(response, 200, json{{"ok", true}});
        });
    });

    server.Post("/sandbox/fault",
                [&state](const httplib::Request& request, httplib::Response& response) {
                    const auto body = body_object(request, response);
                    if (!body) return;
                    auto parsed = parse_fault(*body);
                    // parse_fault gives either an error text or a request. The text has to be
                    // ruled out first, because std::get throws when the variant holds another
                    // alternative.
                    if (auto* error = std::get_if<std::string>(&parsed)) {
                        reply_error(response, 400, *error);
                        return;
                    }
                    auto& fault = std::get<FaultRequest>(parsed);
                    // Faults are changed without db_mutex here and in the reset and delete
                    // handlers, so that lock does not order them against database work.
                    state.faults.set(fault.method, fault.fault);
                    reply(response, 200, json{{"ok", true}, {"method", fault.method}});
                });

    server.Delete("/sandbox/fault",
                  [&state](const httplib::Request& request, httplib::Response& response) {
                      // A method parameter that is present but empty goes through the name check;
                      // leaving the parameter out is what clears all faults.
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

    server.Get("/sandbox/sms/last", [&state](const httplib::Request& request,
                                             httplib::Response& response) {
        const auto phone = request.get_param_value("phone");
        // get_param_value gives an empty string for an absent parameter, so both cases end here.
        if (phone.empty()) {
            reply_error(response, 400, "phone is required");
            return;
        }
        with_db(state, response, [&](Db& db) {
            const auto sms = last_sms(db, phone);
            if (!sms) {
                reply_error(response, 404, "no code was sent to " + phone);
                return;
            }
            reply(response, 200,
                  json{{"phone", sms->phone}, {"code", sms->code}, {"sent_at", sms->sent_at_ms}});
        });
    });

    server.Post("/sandbox/qr/approve", [&state](const httplib::Request& request,
                                                httplib::Response& response) {
        const auto body = body_object(request, response);
        if (!body) return;
        const auto ticket = text_field(*body, "ticket");
        const auto member_id = id_field(*body, "member_id");
        if (!ticket || !member_id) {
            reply_error(response, 400, "ticket (text) and member_id (number) are required");
            return;
        }
        with_db(state, response, [&](Db& db) {
            // The returned text means failure and nullopt means success. now_ms() is read once the
            // lock is held, not when the request arrived.
            if (auto error = approve_qr_ticket(db, *ticket, *member_id, now_ms())) {
                reply_error(response, 409, *error);
                return;
            }
            reply(response, 200, json{{"ok", true}});
        });
    });

    server.Get("/sandbox/qr/pending", [&state](const httplib::Request&, httplib::Response& response) {
        with_db(state, response, [&](Db& db) {
            // Lets a test find the ticket to pass to the approve control. The two requests lock
            // separately, so a newer ticket may appear between them.
            const auto ticket = newest_pending_qr_ticket(db);
            if (!ticket) {
                reply_error(response, 404, "no ticket is pending");
                return;
            }
            reply(response, 200, json{{"ticket", *ticket}});
        });
    });

    // Lets a test reach the expired state without waiting out kQrLifetimeMs, 300000 ms or five
    // minutes.
    server.Post("/sandbox/qr/expire",
                [&state](const httplib::Request& request, httplib::Response& response) {
                    const auto body = body_object(request, response);
                    if (!body) return;
                    const auto ticket = text_field(*body, "ticket");
                    if (!ticket) {
                        reply_error(response, 400, "ticket (text) is required");
                        return;
                    }
                    with_db(state, response, [&](Db& db) {
                        if (auto error = expire_qr_ticket(db, *ticket)) {
                            reply_error(response, 409, *error);
                            return;
                        }
                        reply(response, 200, json{{"ok", true}});
                    });
                });

    server.Get(R"(/sandbox/files/(.+))", [&state](const httplib::Request& request,
                                                  httplib::Response& response) {
        // The group also matches slashes, so /sandbox/files/a/b.png looks up "a/b.png".
        const std::string path = request.matches[1];
        with_db(state, response, [&](Db& db) {
            // Files live in the database, looked up by exact path: no file system path is
            // ever built from the request.
            auto row = db.prepare("SELECT content_type, body FROM files WHERE path = ?", path);
            // Checked before any header is set, so a 404 carries no caching header.
            if (!row.step()) {
                reply_error(response, 404, "no such file");
                return;
            }
            // Keeps browsers to the stored content type instead of guessing one from the bytes.
            response.set_header("X-Content-Type-Options", "nosniff");
            // Served SVG stays an image: no scripts, even when opened on its own.
            response.set_header("Content-Security-Policy",
                                "default-src 'none'; style-src 'unsafe-inline'");
            // Clients may reuse their copy for an hour, so a file changed in the database can
            // still show its old content until then.
            response.set_header("Cache-Control", "public, max-age=3600");
            // set_content takes the body first, the reverse of the column order in the SELECT.
            response.set_content(row.text(1), row.text(0).c_str());
        });
    });
}

}  // namespace sandbox
