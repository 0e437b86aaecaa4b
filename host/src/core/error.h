// The host's one error type. Every failure the host produces or passes on is a value: a
// message that reaches the page (or the log) unchanged, and a code where a caller needs one.
// Nothing throws across a C or GTK callback; the boundaries that talk to C catch and turn
// what they catch into an Error.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace tamwick {

struct Error {
    std::string message;
    // A number the caller acts on: the app scheme's HTTP status (400, 404, 500). Zero where
    // the message is all there is.
    int code = 0;

    friend bool operator==(const Error&, const Error&) = default;
};

// A value, or why there is none.
template <typename T>
using Result = std::variant<T, Error>;

// Empty when the operation was done, else why not.
using Status = std::optional<Error>;

}  // namespace tamwick
