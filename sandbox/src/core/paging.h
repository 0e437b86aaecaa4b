// Lists answered a page at a time: the page a call asks for and the envelope's page fields.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/envelope.h"
#include "core/request_params.h"

namespace sandbox {

// The page a call asks for, numbered from 1.
struct PageRequest {
    std::int64_t page = 1;
    std::int64_t size = 0;
    std::int64_t offset() const { return (page - 1) * size; }
};

// How a list reads its page: the parameter names (most lists take curpage and limit), the size
// when none is given and the largest size it answers (a larger one is cut to it).
struct PagingRule {
    std::int64_t default_size;
    std::int64_t max_size = 100;
    const char* page_name = "curpage";
    const char* size_name = "limit";
};

// Reads the page and size (whole numbers from 1) into `out`; an error text for the envelope
// when either is given but not such a number.
std::optional<std::string> read_page(const Params& params, const PagingRule& rule,
                                     PageRequest& out);

// The number of pages `total` records fill, `size` to a page.
std::int64_t page_count(std::int64_t total, std::int64_t size);

// The envelope of one page of a list of `total` records: hasmore while later pages hold some,
// page_total the number of pages.
MethodResult ok_page_of(nlohmann::json data, const PageRequest& page, std::int64_t total);

}  // namespace sandbox
