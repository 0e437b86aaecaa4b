// What an edit of a board or life post carries: the title, the body and the place, read alike by
// the two hubs.
#pragma once

#include <optional>
#include <string>

#include "core/method_registry.h"

namespace sandbox::my_posts {

struct PostEdit {
    std::string title, body;
    std::string place;  // in Chinese, "延吉 公园区"
    std::optional<MethodResult> failure;
};
PostEdit read_post_edit(CallContext& context);

// Unix seconds from which a bump after `bumped_at` is allowed; 0 when never bumped.
std::int64_t next_bump_after(std::int64_t bumped_at);

}  // namespace sandbox::my_posts
