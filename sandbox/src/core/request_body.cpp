/*
 * Reads a request body through the server's content reader into parts or plain text, counting
 * bytes as they arrive so that memory use stays bounded. The outcome is nothing on success or a
 * refusal with status and text; after a refusal `out` may hold part of the body.
 */
#include "core/request_body.h"

namespace sandbox {

namespace {

bool starts_with_type(const httplib::Request& request, const char* type) {
    // A prefix match, so "application/json; charset=utf-8" counts as well.
    return request.get_header_value("Content-Type").rfind(type, 0) == 0;
}

BodyRefusal too_large() {
    return BodyRefusal{
        413, "the request body is larger than " + std::to_string(kMaxBodyBytes >> 20) + " MiB"};
}

}  // namespace

bool is_form_body(const httplib::Request& request) {
    return starts_with_type(request, "application/x-www-form-urlencoded");
}

bool is_json_body(const httplib::Request& request) {
    return starts_with_type(request, "application/json");
}

std::optional<BodyRefusal> read_request_body(const httplib::Request& request,
                                             const httplib::ContentReader& reader,
                                             RequestBody& out) {
    // A body with a declared length over the cap is refused by the server itself (its payload
    // limit is the same cap) before anything is read; a chunked one is counted here.
    std::size_t received = 0;
    bool over = false;
    // Called before each append, so the piece that passes the cap is never stored. Returning false
    // makes the reader stop.
    auto count = [&](std::size_t size) {
        received += size;
        over = over || received > kMaxBodyBytes;
        return !over;
    };

    bool complete = false;
    if (request.is_multipart_form_data()) {
        // The part whose content is arriving. The reader announces a part before sending its data,
        // so this is set by the time bytes are appended.
        httplib::MultipartFormDataMap::iterator current = out.parts.end();
        complete = reader(
            [&](const httplib::MultipartFormData& part) {
                current = out.parts.emplace(part.name, part);
                return true;
            },
            [&](const char* data, std::size_t size) {
                if (!count(size)) return false;
                current->second.content.append(data, size);
                return true;
            });
    } else {
        complete = reader([&](const char* data, std::size_t size) {
            if (!count(size)) return false;
            out.text.append(data, size);
            return true;
        });
    }
    if (complete) return std::nullopt;
    // A failed read is reported as too large when the count or the declared length passed the cap,
    // and otherwise as unreadable, such as after a dropped connection.
    if (over || request.get_header_value<std::uint64_t>("Content-Length") > kMaxBodyBytes)
        return too_large();
    return BodyRefusal{400, "the request body could not be read"};
}

}  // namespace sandbox
