// What the opener hands the system for a link the page asked to open. The system's handlers
// act on more than the address: several mail clients attach the file that a mailto: link's
// "attach" field names, and a web address's user name can disguise its host. So a web address
// is checked and passed on unchanged, a mailto: link is rebuilt from its recipients and its
// subject, body, to, cc and bcc fields only, and a tel: link holds a plain number.
#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace tamwick {

// The text for the system opener, or the refusal (errors::link_refused) saying why not.
// `url` is one the opener scope has allowed: a clean absolute URI without blanks, control
// characters or broken escapes.
Result<std::string> safe_link(std::string_view url);

}  // namespace tamwick
