/*
 * Registers the /v1 methods of the desktop_auth controller.
 */
#include "controllers/controllers.h"

namespace sandbox {

void register_controllers(MethodRegistry& registry) { register_desktop_auth(registry); }

}  // namespace sandbox
