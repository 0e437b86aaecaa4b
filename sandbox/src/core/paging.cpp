/*
 * Reads the page a call asks for and works out the envelope's page fields from the total.
 */
#include "core/paging.h"

#include <algorithm>

#include "core/call_values.h"

namespace sandbox {

std::optional<std::string> read_page(const Params& params, const PagingRule& rule,
                                     PageRequest& out) {
    if (auto error = read_whole_number(params, rule.page_name, 1, 1, out.page)) return error;
    if (auto error = read_whole_number(params, rule.size_name, rule.default_size, 1, out.size)) {
        return error;
    }
    // Cut here so that the offset and the page count both use the size really answered.
    out.size = std::min(out.size, rule.max_size);
    return std::nullopt;
}

std::int64_t page_count(std::int64_t total, std::int64_t size) {
    // Rounds up: 21 records at 10 a page give 30 / 10 = 3 pages, and 0 records give 0.
    return size > 0 ? (total + size - 1) / size : 0;
}

MethodResult ok_page_of(nlohmann::json data, const PageRequest& page, std::int64_t total) {
    const auto pages = page_count(total, page.size);
    return ok_page(std::move(data), page.page < pages, static_cast<int>(pages));
}

}  // namespace sandbox
