/*
 * Builds method results and turns them into envelope text. Success carries code 0; failures go
 * through fail(), which puts the text under "error".
 */
#include "core/envelope.h"

#include <utility>

namespace sandbox {

MethodResult ok(nlohmann::json data) { return MethodResult{0, std::move(data), {}, {}}; }

MethodResult ok_page(nlohmann::json data, bool hasmore, int page_total) {
    return MethodResult{0, std::move(data), hasmore, page_total};
}

MethodResult fail(int code, std::string text) {
    return MethodResult{code, nlohmann::json{{"error", std::move(text)}}, {}, {}};
}

MethodResult missing_parameter(const std::string& name) {
    return fail(kBadRequest, "missing parameter: " + name);
}

std::string json_text(const nlohmann::json& value) {
    // Compact output without ASCII escaping; the replace handler substitutes invalid UTF-8 where
    // the default one would throw.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string envelope_text(const MethodResult& result) {
    nlohmann::json envelope{{"code", result.code}, {"data", result.data}};
    // The paging fields appear only when set, so a plain ok() sends neither.
    if (result.hasmore) envelope["hasmore"] = *result.hasmore;
    if (result.page_total) envelope["page_total"] = *result.page_total;
    return json_text(envelope);
}

}  // namespace sandbox
