// The community area's development controls: more posts than the seed, for benchmarks that page
// far into the board.
#include "areas/community/community_area.h"

namespace sandbox::community {

namespace {

constexpr std::int64_t kMaxGenerated = 5000;

// POST /sandbox/community/generate {count}: adds `count` (1 to 5000) generated posts.
ControlReply generate(Db& db, const ControlRequest& request) {
    const auto count = request.integer_field("count");
    if (!count || *count < 1 || *count > kMaxGenerated) {
        return control_error(400, "count (a whole number from 1 to 5000) is required");
    }
    const auto total = generate_posts(db, static_cast<int>(*count), request.now_ms / 1000);
    return control_ok({{"ok", true}, {"added", *count}, {"total", total}});
}

}  // namespace

void add_controls(ControlRegistry& registry) { registry.post("community/generate", generate); }

}  // namespace sandbox::community
