/*
 * Takes a picture from upload to use: its type is judged from the leading bytes, the bytes are
 * stored under a random name, and a publish_uploads row ties that name to the member. The answer
 * counts those rows to pick its form, so it must be built after the upload is stored. Names sent
 * later are accepted only if such a row exists for the member. A control sets the counter that
 * nameless answers use up.
 */
#include "areas/publish/uploads.h"

#include "areas/auth/members.h"
#include "core/crypto.h"
#include "core/files_table.h"

namespace sandbox::publish {

namespace {

// The length test must come first: compare throws when `at` lies past the end of a short file.
bool starts_with(const std::string& bytes, std::string_view prefix, std::size_t at = 0) {
    return bytes.size() >= at + prefix.size() && bytes.compare(at, prefix.size(), prefix) == 0;
}

std::string extension_of(const std::string& type) {
    if (type == "image/jpeg") return "jpg";
    if (type == "image/png") return "png";
    if (type == "image/gif") return "gif";
    if (type == "image/webp") return "webp";
    // HEIC is the fallback, so a type newly added to image_type_of needs its own line above or its
    // files are named .heic.
    return "heic";
}

std::string upload_path(const std::string& name) { return "uploads/" + name; }

}  // namespace

std::string image_type_of(const std::string& bytes) {
    using namespace std::string_view_literals;
    if (starts_with(bytes, "\xFF\xD8\xFF"sv)) return "image/jpeg";
    if (starts_with(bytes, "\x89PNG\r\n\x1A\n"sv)) return "image/png";
    if (starts_with(bytes, "GIF87a"sv) || starts_with(bytes, "GIF89a"sv)) return "image/gif";
    // RIFF also opens other formats such as WAV; bytes 4 to 7 hold a size, so the telling "WEBP"
    // starts at 8.
    if (starts_with(bytes, "RIFF"sv) && starts_with(bytes, "WEBP"sv, 8)) return "image/webp";
    // An ISO media file whose brand is one of HEIF's.
    if (starts_with(bytes, "ftyp"sv, 4)) {
        for (const auto brand : {"heic"sv, "heix"sv, "hevc"sv, "heim"sv, "heis"sv, "mif1"sv}) {
            if (starts_with(bytes, brand, 8)) return "image/heic";
        }
    }
    return "";
}

// Every check comes before the first write, so a refused upload leaves neither a file nor a row.
StoredUpload store_upload(CallContext& context, const char* kind) {
    const auto file = context.params.files.find("file");
    if (file == context.params.files.end()) return {"", "", missing_parameter("file")};
    const auto& bytes = file->second.content;
    if (bytes.empty()) return {"", "", fail(kBadRequest, "the file is empty")};
    // A file of exactly 10485760 bytes still passes.
    if (bytes.size() > kMaxImageBytes) {
        return {"", "", fail(kBadRequest, "the image is larger than 10 MiB")};
    }
    const auto type = image_type_of(bytes);
    if (type.empty()) {
        return {"", "", fail(kBadRequest, "the file is not a JPEG, PNG, GIF, WebP or HEIC image")};
    }

    const auto name = random_hex(16) + "." + extension_of(type);
    put_file(context.db, upload_path(name), type, bytes);
    context.db
        .prepare(
            "INSERT INTO publish_uploads (name, member_id, kind, created_at) VALUES (?, ?, ?, ?)",
            name, context.member_id, kind, context.now_ms)
        .run();
    return {name, public_url(context.origin, "/sandbox/files/" + upload_path(name)), std::nullopt};
}

MethodResult upload_answer(CallContext& context, const StoredUpload& upload, const char* kind,
                           const char* const (&name_fields)[2], const char* url_field) {
    auto pending =
        context.db.prepare("SELECT remaining FROM publish_nameless_uploads WHERE id = 1");
    // With no row, or a count used up to 0, the answer carries a name as usual.
    if (pending.step() && pending.int64(0) > 0) {
        context.db.prepare("UPDATE publish_nameless_uploads SET remaining = remaining - 1").run();
        return ok({{url_field, upload.url}});
    }
    // The count includes the upload being answered: a member's first of a kind gives 1 and
    // name_fields[0], the second gives 2 and name_fields[1]. Nameless uploads have rows too, so
    // they also move the turn on.
    auto count =
        context.db.prepare("SELECT count(*) FROM publish_uploads WHERE member_id = ? AND kind = ?",
                           context.member_id, kind);
    count.step();
    const char* name_field = name_fields[count.int64(0) % 2 == 1 ? 0 : 1];
    return ok({{name_field, upload.name}, {url_field, upload.url}});
}

void add_upload_controls(ControlRegistry& registry) {
    registry.post("publish/nameless-uploads", [](Db& db, const ControlRequest& request) {
        const auto count = request.integer_field("count");
        if (!count || *count < 0) return control_error(400, "count (a whole number) is required");
        // A new count replaces the old one: 3 followed by 5 leaves 5, and 0 ends the nameless
        // answers.
        db.prepare(
              "INSERT INTO publish_nameless_uploads (id, remaining) VALUES (1, ?)"
              " ON CONFLICT (id) DO UPDATE SET remaining = excluded.remaining",
              *count)
            .run();
        return control_ok();
    });
}

// An absent or null parameter is no error and gives no paths. Callers must look at `error` first,
// since on an unknown name `paths` may already hold the entries before it.
UploadPaths read_upload_paths(CallContext& context, std::int64_t member_id, const char* parameter) {
    UploadPaths result;
    const auto& json_params = context.params.json_params;
    const auto given = json_params.find(parameter);
    if (given == json_params.end() || given->is_null()) return result;
    if (!given->is_array()) {
        result.error = std::string(parameter) + " must be a list of image names";
        return result;
    }
    if (given->size() > kMaxImagesPerItem) {
        result.error = std::string("at most 9 images: ") + parameter;
        return result;
    }
    for (const auto& entry : *given) {
        // Calling get on a non-string would throw; dumping it instead turns 12 into "12", which is
        // looked up and reported like a name.
        const std::string name = entry.is_string() ? entry.get<std::string>() : entry.dump();
        const bool known = context.db
                               .prepare(
                                   "SELECT 1 FROM publish_uploads WHERE name = ? AND "
                                   "member_id = ?",
                                   name, member_id)
                               .step();
        if (!known) {
            result.error = "not an image you uploaded: " + name;
            return result;
        }
        result.paths.push_back(upload_path(name));
    }
    return result;
}

}  // namespace sandbox::publish
