// Why the service turns a member's request down: the envelope's code and text.
#pragma once

#include <string>

#include "core/envelope.h"

namespace sandbox::member_tools {

struct Refusal {
    int code;
    std::string text;
    MethodResult answer() const { return fail(code, text); }
};

}  // namespace sandbox::member_tools
