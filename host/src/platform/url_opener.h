// The seam to the desktop's link handling: hands a URL to the application that the system
// associates with its scheme (the default browser for web addresses, the mail client for
// mailto:, ...). Tests put a recording opener here so nothing is ever launched.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/error.h"

namespace tamwick {

class UrlOpener {
  public:
    // Empty when the system took the URL, else the system's own error text.
    using Done = std::function<void(Status error)>;

    virtual ~UrlOpener() = default;

    // Starts opening `url`; `done` is called once, on the main thread. Call on the main thread.
    virtual void open(const std::string& url, Done done) = 0;
};

// The desktop's default handler (GIO on Linux).
std::shared_ptr<UrlOpener> make_system_url_opener();

}  // namespace tamwick
