/*
 * Reads an edit's title, body and place from the call's parameters and works out the next allowed
 * bump time. The checks run in that order and stop at the first failure, so an edit whose failure
 * is set carries no text.
 */
#include "areas/myPosts/post_edits.h"

#include "areas/myPosts/myPosts_area.h"
#include "areas/regions/regions.h"
#include "core/call_values.h"

namespace sandbox::my_posts {

namespace {

constexpr std::size_t kMaxTitleCharacters = 120;
constexpr std::size_t kMaxBodyCharacters = 5000;

PostEdit failed(MethodResult failure) {
    PostEdit edit;
    edit.failure = std::move(failure);
    return edit;
}

}  // namespace

PostEdit read_post_edit(CallContext& context) {
    PostEdit edit;
    auto title = read_text(context.params, "title", kMaxTitleCharacters);
    if (title.failure) return failed(*title.failure);
    auto body = read_text(context.params, "body", kMaxBodyCharacters);
    if (body.failure) return failed(*body.failure);
    const auto place = regions::read_place(context.db, context.params);
    // regions reports an error text, which becomes a bad request here; read_text's own failures
    // pass through unchanged.
    if (!place.place) return failed(fail(kBadRequest, place.error));
    edit.title = title.text;
    edit.body = body.text;
    edit.place = place.place->local_name();
    return edit;
}

std::int64_t next_bump_after(std::int64_t bumped_at) {
    return bumped_at == 0 ? 0 : bumped_at + kBumpIntervalS;
}

}  // namespace sandbox::my_posts
