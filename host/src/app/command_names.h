// Every command name the page can call, in one place: the capability table, the handlers that
// register them and the tests all spell them from here.
#pragma once

namespace tamwick::commands {

// The host's own commands, open to the main window without a capability entry.
inline constexpr const char* kLoadAuthSession = "load_auth_session";
inline constexpr const char* kSaveAuthSession = "save_auth_session";
inline constexpr const char* kClearAuthSession = "clear_auth_session";
inline constexpr const char* kCheckDesktopUpdate = "check_desktop_update";
inline constexpr const char* kInstallDesktopUpdate = "install_desktop_update";

// The HTTP plugin.
inline constexpr const char* kHttpFetch = "plugin:http|fetch";
inline constexpr const char* kHttpFetchSend = "plugin:http|fetch_send";
inline constexpr const char* kHttpFetchReadBody = "plugin:http|fetch_read_body";
inline constexpr const char* kHttpFetchCancel = "plugin:http|fetch_cancel";
inline constexpr const char* kHttpFetchCancelBody = "plugin:http|fetch_cancel_body";

// The link opener. Revealing a file is granted with the opener's set but not served.
inline constexpr const char* kOpenerOpenUrl = "plugin:opener|open_url";
inline constexpr const char* kOpenerRevealItemInDir = "plugin:opener|reveal_item_in_dir";

// The clipboard: writing text only.
inline constexpr const char* kClipboardWriteText = "plugin:clipboard-manager|write_text";

}  // namespace tamwick::commands
