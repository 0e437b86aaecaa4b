// The body of a request, read through the route's content reader under one size cap for every
// kind of body (JSON, URL-encoded form, multipart, anything else) and every route. httplib's own
// limit on URL-encoded forms (8 KiB, compiled into the library) never applies, because routes
// that take a body read it themselves.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <optional>
#include <string>

namespace sandbox {

// Big enough for one large photo: photos are uploaded one per request.
inline constexpr std::size_t kMaxBodyBytes = 32u << 20;

struct RequestBody {
    // The body as sent, for every kind but multipart.
    std::string text;
    // Multipart: every part, fields (no file name) and files alike, by name.
    httplib::MultipartFormDataMap parts;
};

struct BodyRefusal {
    int status;  // 413 over the cap, 400 for a body that cannot be read
    std::string message;
};

std::optional<BodyRefusal> read_request_body(const httplib::Request& request,
                                             const httplib::ContentReader& reader,
                                             RequestBody& out);

bool is_form_body(const httplib::Request& request);
bool is_json_body(const httplib::Request& request);

}  // namespace sandbox
