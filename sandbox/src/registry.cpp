/*
 * Keeps method handlers under controller/method keys; adding the same pair again replaces its
 * handler.
 */
#include "registry.h"

namespace sandbox {

void MethodRegistry::add(const std::string& controller, const std::string& method,
                         MethodHandler handler) {
    handlers_[controller + "/" + method] = std::move(handler);
}

// Null when unknown, otherwise a pointer into handlers_ itself.
const MethodHandler* MethodRegistry::find(const std::string& name) const {
    const auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second;
}

}  // namespace sandbox
