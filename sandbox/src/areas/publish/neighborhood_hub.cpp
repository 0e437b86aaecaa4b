// member_neighborhood_hub/life_image_upload and publish_life: a member writes a post for the
// neighbourhood board, which shows it first at once.
#include <nlohmann/json.hpp>

#include "areas/auth/members.h"
#include "areas/community/posts.h"
#include "areas/publish/publish_area.h"
#include "areas/publish/texts.h"
#include "areas/publish/uploads.h"
#include "areas/regions/regions.h"
#include "core/call_values.h"

namespace sandbox::publish {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxTitleCharacters = 120;
constexpr std::size_t kMaxBodyCharacters = 5000;

// Stores the photo under the kind "life", where the second-hand listings use "used". It publishes
// nothing itself: a post takes its photos from the image_paths sent to publish_life.
MethodResult life_image_upload(CallContext& context) {
    auto upload = store_upload(context, "life");
    if (upload.failure) return *upload.failure;
    return upload_answer(context, upload, "life", {"file_name", "path"}, "file_url");
}

// The board's word for text in both scripts is "mixed", where the market's is "both", so the two
// mappings can't be merged. Any other script value falls to "zh".
std::string board_language(Script script) {
    switch (script) {
        case Script::kKorean:
            return "ko";
        case Script::kBoth:
            return "mixed";
        default:
            return "zh";
    }
}

// Checks run in order and the first failure is returned, so the post is added only once title,
// body, class, place and images have all passed.
MethodResult publish_life(CallContext& context) {
    const auto& params = context.params;

    auto title = read_text(params, "title", kMaxTitleCharacters);
    if (title.failure) return *title.failure;
    auto body = read_text(params, "body", kMaxBodyCharacters);
    if (body.failure) return *body.failure;

    // A missing class_id or "0" leaves the post with class 0 and skips the lookup; any other value
    // must be a whole number naming an existing class.
    std::int64_t class_id = 0;
    if (const auto class_text = params.get_trimmed("class_id"); class_text && *class_text != "0") {
        const auto id = whole_number(*class_text);
        if (!id || !community::class_exists(context.db, *id)) {
            return fail(kBadRequest, "unknown class_id: " + *class_text);
        }
        class_id = *id;
    }

    const auto place = regions::read_place(context.db, params);
    if (!place.place) return fail(kBadRequest, place.error);

    const auto images = read_upload_paths(context, context.member_id, "image_paths");
    if (!images.error.empty()) return fail(kBadRequest, images.error);

    community::NewMemberPost post;
    post.class_id = class_id;
    // Title and body are judged together, so a Chinese title over a Korean body counts as both
    // scripts.
    post.lang = board_language(script_of(title.text + " " + body.text));
    post.title = title.text;
    post.body = body.text;
    post.place = place.place->local_name();
    post.member_id = context.member_id;
    post.images = images.paths;
    // Milliseconds to whole seconds, the rest dropped: 5999 becomes 5.
    post.published_at = context.now_ms / 1000;
    const auto id = community::add_member_post(context.db, post);
    return ok({{"article_id", id}});
}

}  // namespace

void add_neighborhood_hub_methods(MethodRegistry& registry) {
    registry.add("member_neighborhood_hub", "life_image_upload", Access::kMember,
                 life_image_upload);
    registry.add("member_neighborhood_hub", "publish_life", Access::kMember, publish_life);
}

}  // namespace sandbox::publish
