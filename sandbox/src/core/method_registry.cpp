/*
 * Holds the methods by name and puts the session check in front of member methods. Areas add their
 * methods and one of them sets the member lookup; a call is then found by name and run through
 * call().
 */
#include "core/method_registry.h"

#include <stdexcept>

namespace sandbox {

void MethodRegistry::add(const std::string& controller, const std::string& method, Access access,
                         MethodHandler handler) {
    const std::string name = controller + "/" + method;
    if (!methods_.emplace(name, Method{access, std::move(handler)}).second) {
        // Two areas claiming one method would silently shadow each other.
        throw std::logic_error("sandbox method added twice: " + name);
    }
}

void MethodRegistry::set_member_lookup(MemberLookup lookup) { member_lookup_ = std::move(lookup); }

const MethodRegistry::Method* MethodRegistry::find(const std::string& name) const {
    const auto it = methods_.find(name);
    // The pointer stays valid while further methods are added, as map entries do not move.
    return it == methods_.end() ? nullptr : &it->second;
}

MethodResult MethodRegistry::call(const Method& method, CallContext& context) const {
    if (method.access == Access::kMember) {
        // Checked when a member method is called, so the lookup may be set after the methods are
        // added.
        if (!member_lookup_) throw std::logic_error("member methods need a member lookup");
        auto caller = member_lookup_(context);
        if (auto* refusal = std::get_if<MethodResult>(&caller)) return std::move(*refusal);
        // Filled in before the handler runs, so a member handler can rely on the id without
        // reading the token itself.
        context.member_id = std::get<std::int64_t>(caller);
    }
    return method.handler(context);
}

std::vector<std::string> MethodRegistry::member_methods() const {
    std::vector<std::string> names;
    for (const auto& [name, method] : methods_) {
        if (method.access == Access::kMember) names.push_back(name);
    }
    return names;
}

}  // namespace sandbox
