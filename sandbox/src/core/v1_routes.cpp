// /v1/{controller}/{method}: faults first, then the method under the database lock; every
// answer an envelope with HTTP 200 (unless a fault asks otherwise).
#include <chrono>
#include <thread>

#include "core/envelope.h"
#include "core/request_params.h"
#include "core/routes.h"

namespace sandbox {

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";

void answer(httplib::Response& response, const MethodResult& result) {
    response.status = 200;
    response.set_content(envelope_text(result), kJsonType);
}

std::string error_page(int status) {
    const auto code = std::to_string(status);
    return "<!DOCTYPE html>\n<html><head><title>" + code + " Error</title></head><body><h1>" +
           code + " Error</h1><p>The sandbox was asked to fail this request.</p></body></html>\n";
}

// True when the fault produced the whole answer.
bool apply_fault(const Fault& fault, httplib::Response& response) {
    // A fault with nothing but a delay falls through to the final false, so the method still runs,
    // only later.
    if (fault.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault.delay_ms));
    // The checks go from status to html to broken_json to code, and the first one set decides the
    // answer; the rest are ignored.
    if (fault.status != 0) {
        response.status = fault.status;
        response.set_content(error_page(fault.status), "text/html; charset=utf-8");
        return true;
    }
    if (fault.html) {
        response.status = 200;
        // The page reads 502 Error while the HTTP status stays 200, so a client that looks only at
        // the status meets HTML where it expects JSON.
        response.set_content(error_page(502), "text/html; charset=utf-8");
        return true;
    }
    if (fault.broken_json) {
        response.status = 200;
        // The text ends inside an open array, so a JSON parser fails at its end although the start
        // looks like a success.
        response.set_content(R"({"code":0,"data":{"list":[)", kJsonType);
        return true;
    }
    if (fault.code) {
        answer(response, fail(*fault.code, fault.error));
        return true;
    }
    return false;
}

void handle_call(SandboxState& state, const httplib::Request& request, const RequestBody& body,
                 httplib::Response& response) {
    // The group takes everything after /v1/, slashes included: /v1/a/b/c gives a/b/c.
    const std::string name = request.matches[1];
    // A name that fails is_method_name is not looked up; it ends as an unknown method.
    const auto* method = is_method_name(name) ? state.methods.find(name) : nullptr;
    // Every call that reaches a method's turn counts, a faulted one too.
    state.calls.count(name, method != nullptr);
    // Looked up before the null check below, so a fault can answer for a name that has no method.
    // Its delay is slept without db_mutex, so other calls go on.
    if (const auto fault = state.faults.find(name); fault && apply_fault(*fault, response)) {
        return;
    }

    if (!method) {
        answer(response, fail(kNotFound, "unknown method: " + name));
        return;
    }

    CallInput input;
    if (auto error = read_call_input(request, body, input)) {
        answer(response, fail(kBadRequest, *error));
        return;
    }

    MethodResult result;
    // The lock ends with this block, also when a handler throws, so the delay below holds up this
    // call alone.
    try {
        std::lock_guard lock(state.db_mutex);
        CallContext context{*state.db, input.params, input.token, state.origin, now_ms()};
        result = state.methods.call(*method, context);
    } catch (const std::exception& error) {
        result = fail(kInternal, std::string("sandbox failure: ") + error.what());
    }
    if (result.answer_delay_ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(result.answer_delay_ms));
    }
    answer(response, result);
}

}  // namespace

// The handlers keep a reference to state, so it must outlive the server.
void install_v1_routes(httplib::Server& server, SandboxState& state) {
    server.Get(R"(/v1/(.*))",
               [&state](const httplib::Request& request, httplib::Response& response) {
                   handle_call(state, request, RequestBody{}, response);
               });
    server.Post(R"(/v1/(.*))", [&state](const httplib::Request& request,
                                        httplib::Response& response,
                                        const httplib::ContentReader& reader) {
        RequestBody body;
        // A refused body does not reach handle_call, so it is not counted and meets no fault.
        if (auto refusal = read_request_body(request, reader, body)) {
            // Refused before any method runs; the status says why, the envelope says it too.
            response.status = refusal->status;
            response.set_content(envelope_text(fail(refusal->status, refusal->message)), kJsonType);
            return;
        }
        handle_call(state, request, body, response);
    });
}

}  // namespace sandbox
