// What the publishing methods read from a member's request beyond the parameters themselves: an
// uploaded file's first bytes (judged as an image or refused) and texts walked character by
// character (their script, their length). The input is the file and, at once, the text.
//
// Beyond "no crash": a file is taken as an image only with that image's signature, and an
// accepted text is non-empty with no blanks at either end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "areas/publish/texts.h"
#include "areas/publish/uploads.h"
#include "core/call_values.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const auto type = sandbox::publish::image_type_of(bytes);
    if (type == "image/jpeg") FUZZ_CHECK(bytes.rfind("\xFF\xD8\xFF", 0) == 0);
    if (type == "image/png") FUZZ_CHECK(bytes.rfind("\x89PNG", 0) == 0);
    if (type == "image/heic") FUZZ_CHECK(bytes.size() >= 12 && bytes.compare(4, 4, "ftyp") == 0);
    FUZZ_CHECK(type.empty() || bytes.size() >= 3);

    (void)sandbox::publish::script_of(bytes);

    sandbox::Params params;
    params.set("title", bytes);
    const auto title = sandbox::read_text(params, "title", 120);
    if (!title.failure) {
        const std::string_view blanks = " \t\r\n";
        FUZZ_CHECK(!title.text.empty());
        FUZZ_CHECK(blanks.find(title.text.front()) == std::string_view::npos);
        FUZZ_CHECK(blanks.find(title.text.back()) == std::string_view::npos);
        FUZZ_CHECK(title.text.size() <= 4 * 120);
    }
    return 0;
}
