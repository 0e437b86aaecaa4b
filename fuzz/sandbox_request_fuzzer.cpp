// A /v1 request as the sandbox's reader sees it: the body read through the route's content
// reader, then query, form, multipart or JSON turned into parameters. The input is text:
//
//   line 1   the Content-Type header
//   line 2   the query string (decoded as the server decodes it)
//   line 3   the `token` header, omitted when empty
//   the rest the body; for multipart, parts separated by "\n--\n", each starting with a line
//            "name<TAB>filename<TAB>content type" followed by its content
//
// Beyond "no crash": the body reaches the reader whole, parts keep their names, only parts
// with a file name become files, and an accepted request's token is trimmed.
#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/request_body.h"
#include "core/request_params.h"
#include "fuzz_check.h"

namespace {

// The text up to the next newline (or the end), advancing past it.
std::string_view take_line(std::string_view& text) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

std::vector<httplib::MultipartFormData> parts_of(std::string_view body) {
    std::vector<httplib::MultipartFormData> parts;
    while (!body.empty()) {
        const auto end = body.find("\n--\n");
        std::string_view part = body.substr(0, end);
        body.remove_prefix(end == std::string_view::npos ? body.size() : end + 4);
        std::string_view header = take_line(part);
        httplib::MultipartFormData item;
        item.name = std::string(header.substr(0, header.find('\t')));
        if (const auto tab = header.find('\t'); tab != std::string_view::npos) {
            header.remove_prefix(tab + 1);
            item.filename = std::string(header.substr(0, header.find('\t')));
            if (const auto next = header.find('\t'); next != std::string_view::npos) {
                item.content_type = std::string(header.substr(next + 1));
            }
        }
        item.content = std::string(part);
        parts.push_back(std::move(item));
    }
    return parts;
}

// Hands a body over in two pieces, as a network read would, to exercise the appending.
bool deliver(std::string_view content, const httplib::ContentReceiver& receiver) {
    const std::size_t half = content.size() / 2;
    return receiver(content.data(), half) && receiver(content.data() + half, content.size() - half);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    httplib::Request request;
    request.set_header("Content-Type", std::string(take_line(text)));
    httplib::detail::parse_query_text(std::string(take_line(text)), request.params);
    if (const auto token = take_line(text); !token.empty()) {
        request.set_header("token", std::string(token));
    }
    const std::string_view body = text;
    const auto parts = parts_of(body);

    httplib::ContentReader reader(
        [&](httplib::ContentReceiver receiver) { return deliver(body, receiver); },
        [&](httplib::MultipartContentHeader header, httplib::ContentReceiver receiver) {
            for (const auto& part : parts) {
                httplib::MultipartFormData announced = part;
                announced.content.clear();
                if (!header(announced) || !deliver(part.content, receiver)) return false;
            }
            return true;
        });

    sandbox::RequestBody read;
    const auto refusal = sandbox::read_request_body(request, reader, read);
    // Every input here is far below the size cap and delivered whole.
    FUZZ_CHECK(!refusal);
    if (request.is_multipart_form_data()) {
        FUZZ_CHECK(read.text.empty());
        for (const auto& part : parts) {
            const auto found = read.parts.find(part.name);
            FUZZ_CHECK(found != read.parts.end());
        }
    } else {
        FUZZ_CHECK(read.text == body);
        FUZZ_CHECK(read.parts.empty());
    }

    sandbox::CallInput input;
    if (sandbox::read_call_input(request, read, input)) return 0;
    FUZZ_CHECK(input.params.json_params.is_object());
    if (!input.token.empty()) {
        const std::string_view blanks = " \t\r\n";
        FUZZ_CHECK(blanks.find(input.token.front()) == std::string_view::npos);
        FUZZ_CHECK(blanks.find(input.token.back()) == std::string_view::npos);
    }
    for (const auto& [name, file] : input.params.files) FUZZ_CHECK(!file.filename.empty());
    (void)input.params.get_trimmed("ra");
    (void)input.params.get_trimmed("key");
    return 0;
}
