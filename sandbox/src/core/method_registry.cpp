#include "core/method_registry.h"

#include <stdexcept>

namespace sandbox {

void MethodRegistry::add(const std::string& controller, const std::string& method,
                         MethodHandler handler) {
    const std::string name = controller + "/" + method;
    if (!handlers_.emplace(name, std::move(handler)).second) {
        // Two areas claiming one method would silently shadow each other.
        throw std::logic_error("sandbox method added twice: " + name);
    }
}

const MethodHandler* MethodRegistry::find(const std::string& name) const {
    const auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second;
}

}  // namespace sandbox
