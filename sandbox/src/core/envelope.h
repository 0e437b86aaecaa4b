// The service envelope {code, data, hasmore?, page_total?} and the outcome of one method call.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace sandbox {

struct MethodResult {
    int code = 0;
    nlohmann::json data;
    std::optional<bool> hasmore;
    std::optional<int> page_total;
    // Held back this long after the method ran, outside the database lock, so that other calls
    // are answered meanwhile (a steered late answer of a method that has done its work).
    int answer_delay_ms = 0;
};

MethodResult ok(nlohmann::json data);
MethodResult ok_page(nlohmann::json data, bool hasmore, int page_total);
// A failure: a non-zero code with data {error: text}.
MethodResult fail(int code, std::string text);
MethodResult missing_parameter(const std::string& name);

// Envelope text; invalid UTF-8 that came in with a request is replaced, never fatal.
std::string envelope_text(const MethodResult& result);
// Any JSON as text, with the same tolerance for invalid UTF-8.
std::string json_text(const nlohmann::json& value);

// Common failure codes.
inline constexpr int kBadRequest = 400;
inline constexpr int kUnauthorized = 401;
inline constexpr int kForbidden = 403;
inline constexpr int kNotFound = 404;
inline constexpr int kTooManyRequests = 429;
inline constexpr int kInternal = 500;

}  // namespace sandbox
