// The link opener: "plugin:opener|open_url" hands a URL that lies within the opener scope to the
// desktop's default handler, after safe_link has checked or rebuilt it. Links that the page opens
// in a new window reach it through the link-click script of the bridge.
#pragma once

#include <memory>

#include "platform/url_opener.h"
#include "shell/capabilities.h"
#include "shell/router.h"

namespace tamwick {

// Registers the opener's commands with the system's opener, held to `scope`.
void register_opener_plugin(Router& router, OpenerScope scope);

// The same with a chosen opener and scope (tests).
void register_opener_plugin(Router& router, std::shared_ptr<UrlOpener> opener, OpenerScope scope);

}  // namespace tamwick
