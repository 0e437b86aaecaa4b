/*
 * Checks a JSON request for an injected fault and keeps the accepted faults by method name.
 * parse_fault reads the fields, then checks ranges, then fills in defaults, and answers either a
 * request or an error text. FaultTable guards its map with one mutex, so it can be changed and
 * read from several threads.
 */
#include "core/faults.h"

#include <regex>

namespace sandbox {

namespace {

constexpr int kMaxDelayMs = 120000;

// Absent and null both mean "not given" and leave `error` alone. A wrong type also returns nothing
// but sets `error`, so the caller must check that text to tell the two apart.
std::optional<int> int_field(const nlohmann::json& body, const char* name, std::string& error) {
    if (!body.contains(name) || body[name].is_null()) return std::nullopt;
    const auto& value = body[name];
    if (!value.is_number_integer()) {
        error = std::string(name) + " must be an integer";
        return std::nullopt;
    }
    return value.get<int>();
}

bool flag_field(const nlohmann::json& body, const char* name, std::string& error) {
    if (!body.contains(name) || body[name].is_null()) return false;
    if (!body[name].is_boolean()) {
        error = std::string(name) + " must be true or false";
        return false;
    }
    return body[name].get<bool>();
}

}  // namespace

bool is_method_name(const std::string& name) {
    // regex_match must cover the whole name: "a/b" passes, "a/b/c" and "a/" do not.
    static const std::regex pattern("[A-Za-z0-9_]+/[A-Za-z0-9_]+");
    return std::regex_match(name, pattern);
}

std::variant<FaultRequest, std::string> parse_fault(const nlohmann::json& body) {
    if (!body.is_object()) return std::string("the body must be a JSON object");
    if (!body.contains("method") || !body["method"].is_string()) {
        return std::string("method (\"controller/method\") is required");
    }
    FaultRequest request;
    request.method = body["method"].get<std::string>();
    if (!is_method_name(request.method)) {
        return std::string("method must look like controller/method");
    }

    // The field readers share this text and it is checked once after them, so with several bad
    // fields the last one read is reported.
    std::string error;
    Fault& fault = request.fault;
    fault.delay_ms = int_field(body, "delay_ms", error).value_or(0);
    fault.status = int_field(body, "status", error).value_or(0);
    fault.html = flag_field(body, "html", error);
    fault.broken_json = flag_field(body, "broken_json", error);
    fault.code = int_field(body, "code", error);
    if (body.contains("error") && !body["error"].is_null()) {
        if (!body["error"].is_string())
            error = "error must be a text";
        else
            fault.error = body["error"].get<std::string>();
    }
    if (!error.empty()) return error;

    if (fault.delay_ms < 0 || fault.delay_ms > kMaxDelayMs) {
        return std::string("delay_ms must be between 0 and 120000");
    }
    // Status 0 stands for "not given" and skips the range check.
    if (fault.status != 0 && (fault.status < 200 || fault.status > 599)) {
        return std::string("status must be an HTTP status between 200 and 599");
    }
    if (fault.code && *fault.code == 0) return std::string("code 0 is success, not a fault");
    // Code and error complete each other: an error alone gets code 500, a code alone gets the text
    // "sandbox fault". The emptiness test below relies on this, as it looks at the code only.
    if (!fault.error.empty() && !fault.code) fault.code = 500;
    if (fault.code && fault.error.empty()) fault.error = "sandbox fault";
    if (fault.delay_ms == 0 && fault.status == 0 && !fault.html && !fault.broken_json &&
        !fault.code) {
        return std::string("nothing to inject: give delay_ms, status, html, broken_json or code");
    }
    return request;
}

void FaultTable::set(const std::string& method, Fault fault) {
    std::lock_guard lock(mutex_);
    // Replaces the method's earlier fault as a whole; fields of the two are not merged.
    faults_[method] = std::move(fault);
}

void FaultTable::clear(const std::string& method) {
    std::lock_guard lock(mutex_);
    faults_.erase(method);
}

void FaultTable::clear_all() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::optional<Fault> FaultTable::find(const std::string& method) const {
    std::lock_guard lock(mutex_);
    const auto it = faults_.find(method);
    if (it == faults_.end()) return std::nullopt;
    // Returns a copy, so the caller can use it after the lock is released while another thread
    // clears the entry.
    return it->second;
}

}  // namespace sandbox
