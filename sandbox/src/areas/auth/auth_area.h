// The pieces of the auth area (members, sessions, SMS and QR sign-in), joined into one area
// by auth_area.cpp.
#pragma once

#include "core/control_registry.h"
#include "core/db.h"
#include "core/method_registry.h"

namespace sandbox::auth {

void seed_members(Db& db);

// desktop_auth/send_sms and desktop_auth/sms_login.
void add_sms_methods(MethodRegistry& registry);
// desktop_auth/create, desktop_auth/status and desktop_auth/cancel.
void add_qr_methods(MethodRegistry& registry);

// The SMS gateway's and the mobile app's side: /sandbox/sms/... and /sandbox/qr/....
void add_controls(ControlRegistry& registry);

}  // namespace sandbox::auth
