// The /v1 methods by "controller/method". Handlers run one at a time under the database lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "core/db.h"
#include "core/envelope.h"
#include "core/request_params.h"

namespace sandbox {

struct CallContext {
    Db& db;
    const Params& params;
    const std::string& token;
    // Origin of this sandbox ("https://localhost:8443"), for URLs of the files it serves.
    const std::string& origin;
    std::int64_t now_ms;
    // The signed-in caller of a member method (never 0 there); 0 in a method anyone may call.
    std::int64_t member_id = 0;
};

using MethodHandler = std::function<MethodResult(CallContext&)>;

// Who may call a method. A member method runs only for a valid session; a visitor gets the
// failure the session lookup answers, and the handler never runs.
enum class Access { kAnyone, kMember };

// Tells the member a call's token belongs to, or the failure a visitor is answered with.
using MemberLookup = std::function<std::variant<std::int64_t, MethodResult>(CallContext&)>;

class MethodRegistry {
  public:
    void add(const std::string& controller, const std::string& method, Access access,
             MethodHandler handler);
    // The area that keeps the sessions says how a token is read; member methods need it.
    void set_member_lookup(MemberLookup lookup);

    struct Method {
        Access access;
        MethodHandler handler;
    };
    const Method* find(const std::string& name) const;
    // Runs the method: a member method only once the caller is known to be a member.
    MethodResult call(const Method& method, CallContext& context) const;
    // "controller/method" of every member method, in name order.
    std::vector<std::string> member_methods() const;

  private:
    std::map<std::string, Method> methods_;
    MemberLookup member_lookup_;
};

}  // namespace sandbox
