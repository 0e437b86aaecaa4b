// Members' photo uploads for listings and posts: checked as images by their bytes (never by the
// name or type the client gives), stored under a name of the sandbox's own making and served
// back under /sandbox/files/uploads/{name}.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/control_registry.h"
#include "core/method_registry.h"

namespace sandbox::publish {

// One photo is at most this large.
inline constexpr std::size_t kMaxImageBytes = 10u << 20;
inline constexpr std::size_t kMaxImagesPerItem = 9;

// The content type of a JPEG, PNG, GIF, WebP or HEIC picture, judged by its first bytes; empty
// for anything else.
std::string image_type_of(const std::string& bytes);

// The upload of the call's `file` for the calling member: the stored name, or the failure.
struct StoredUpload {
    std::string name;
    std::string url;
    std::optional<MethodResult> failure;
};
StoredUpload store_upload(CallContext& context, const char* kind);

// The answer to a stored upload, in the forms the service uses: the name under `name_fields`[0]
// or [1] in turn (the member's odd and even uploads), the address under `url_field`; with no
// name at all while the control below asks for nameless answers (the photo is stored all the
// same).
MethodResult upload_answer(CallContext& context, const StoredUpload& upload, const char* kind,
                           const char* const (&name_fields)[2], const char* url_field);

// POST /sandbox/publish/nameless-uploads {count}: the next `count` uploads succeed without a name.
void add_upload_controls(ControlRegistry& registry);

// The files of the member's uploads named in the JSON list parameter `parameter`, in order, as
// paths under /sandbox/files/; an error text for a name that is not one of theirs.
struct UploadPaths {
    std::vector<std::string> paths;
    std::string error;
};
UploadPaths read_upload_paths(CallContext& context, std::int64_t member_id, const char* parameter);

}  // namespace sandbox::publish
