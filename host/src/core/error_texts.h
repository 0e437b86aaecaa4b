// The texts of the errors the host answers the page with, in one place. The page shows some of
// them and matches on others ("Request cancelled", the scope refusal's opening words), so a
// change here is a change of contract. Texts that name something are built by the functions.
// (The request-configuration checks name the field they refuse next to the check itself.)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tamwick::errors {

// The command gate.
inline std::string not_allowed(std::string_view command) {
    // A string_view cannot be joined to a literal with +, so it is copied into a string first. The
    // result owns its text and stays valid when the argument's buffer is gone.
    return std::string(command) + " not allowed";
}
inline std::string command_not_found(std::string_view command) {
    return "command " + std::string(command) + " not found";
}
inline std::string no_answer(std::string_view command) {
    // For a command that ran and finished silently; command_failed is the text for one that failed
    // without anything more to say.
    return std::string(command) + " ended without an answer";
}
inline std::string command_failed(std::string_view command) {
    return std::string(command) + " failed";
}
inline std::string registered_twice(std::string_view command) {
    // Starts like command_not_found, with the word "command" before the name, so only the ending
    // tells the two apart.
    return "command " + std::string(command) + " is registered twice";
}
inline std::string arguments_not_object(std::string_view command) {
    return std::string(command) + ": arguments must be an object";
}
// The command comes first and the argument last: ("open", "url") gives "open: missing required
// argument url". Both are string views, so swapped arguments still compile.
inline std::string missing_argument(std::string_view command, std::string_view argument) {
    return std::string(command) + ": missing required argument " + std::string(argument);
}
// No article is added before `type`, so the caller passes one: ("open", "url", "a string") gives
// "open: argument url must be a string".
inline std::string wrong_argument_type(std::string_view command, std::string_view argument,
                                       std::string_view type) {
    return std::string(command) + ": argument " + std::string(argument) + " must be " +
           std::string(type);
}

// The bridge.
inline constexpr const char* kCallNotJson = "the call is not valid JSON";
// Separate from kCallNotJson because a text such as [1] is valid JSON and still no object.
inline constexpr const char* kCallNotObject = "the call must be an object";
inline constexpr const char* kCallNamesNoCommand = "the call names no command";
inline constexpr const char* kBadByteArgument = "a byte argument is not valid base64";
// This one concerns turning arguments into JSON, where kCallNotJson concerns reading it.
inline constexpr const char* kArgumentsNotJson = "the call's arguments cannot be sent as JSON";
inline constexpr const char* kCallNotAnswered = "the call was not answered";
inline constexpr const char* kAnswerNotDelivered = "the answer could not be delivered";
inline constexpr const char* kCallFailedInHost = "the call failed in the host";
// "Over" makes the limit itself an accepted size, so pass the largest size allowed, not the first
// one refused. The number is printed in plain bytes: 1048576 gives "(over 1048576 bytes)".
inline std::string call_too_large(std::size_t limit_bytes) {
    return "the call is too large (over " + std::to_string(limit_bytes) + " bytes)";
}
// Counts as call_too_large does: with a limit of 64, the text says that 64 levels are still
// accepted.
inline std::string call_nested_too_deeply(std::size_t limit_levels) {
    return "the call is nested too deeply (over " + std::to_string(limit_levels) + " levels)";
}
inline constexpr const char* kSecondBodyTag = "a call carries one byte body at most";
inline constexpr const char* kIpcBodyUnreadable = "the call's body could not be read";
inline constexpr const char* kBadBlobBody = "the call's Blob body is not one of the page's own";
inline constexpr const char* kBlobBodyAwaited = "another call is waiting for the same Blob";
inline constexpr const char* kBlobBodyNeverCame = "the call's Blob body never arrived";
inline constexpr const char* kBlobBodyLeftBehind = "the page that sent the call has gone";
// The bound is on the sum of the bodies not yet asked for, so a small body can meet this refusal
// when others are already waiting. The text therefore gives the bound and not the size of the
// body.
inline std::string blob_bodies_over_bound(std::uint64_t bound) {
    return "the call's Blob body was refused: Blob bodies no call has asked for yet would pass "
           "the host's bound of " +
           std::to_string(bound) + " bytes";
}
// `why` ends the sentence as it stands; an empty one would leave the text hanging after the colon.
inline std::string blob_body_failed(std::string_view why) {
    return "the call's Blob body could not be read: " + std::string(why);
}
inline constexpr const char* kCallAlreadyRead = "the call has been read already";
// The counterpart of body_cut_short for too many bytes. It takes only the declared length, so it
// can be built as soon as the first surplus byte is seen, without knowing the full size.
inline std::string body_longer_than_declared(std::size_t declared) {
    return "the call's bytes run past their declared length of " + std::to_string(declared);
}
// The received count comes first: (10, 16) gives "(10 of 16)". Both parameters are size_t, so the
// compiler does not notice a swap.
inline std::string body_cut_short(std::size_t got, std::size_t declared) {
    return "the call's bytes end early (" + std::to_string(got) + " of " +
           std::to_string(declared) + ")";
}
inline constexpr const char* kCallFromForeignOrigin =
    "the bridge serves the application's own pages only";

// URL scopes (the HTTP client and the opener share the refusal).
inline std::string url_not_in_scope(std::string_view url) {
    // The URL goes last so that the opening words are the same for every URL.
    // redirected_out_of_scope builds on this text and keeps that opening too.
    return "url not allowed on the configured scope: " + std::string(url);
}

// The link opener: a link in scope that is still unsafe to hand to the system.
inline std::string link_refused(std::string_view url, std::string_view reason) {
    return "link not opened, " + std::string(reason) + ": " + std::string(url);
}

// The HTTP client.
inline constexpr const char* kRequestCancelled = "Request cancelled";
inline constexpr const char* kHttpClientStopped = "the HTTP client has stopped";
inline constexpr const char* kNoResponse = "the server sent no response";
inline constexpr const char* kCannotSetUpRequest = "cannot set up the request";
inline constexpr const char* kCannotStartRequest = "cannot start the request";
// Takes text where the next two take numbers, so an id that is not a number at all can be quoted
// as it was given.
inline std::string unknown_id(std::string_view given) { return "unknown id " + std::string(given); }
inline std::string unknown_request_id(std::uint64_t id) {
    return "unknown request id " + std::to_string(id);
}
// Requests and bodies have separate texts, so the same number in the two messages need not mean
// the same thing.
inline std::string unknown_body_id(std::uint64_t id) {
    return "unknown body id " + std::to_string(id);
}
inline std::string already_sent(std::uint64_t id) {
    return "request " + std::to_string(id) + " is already being sent";
}
// Names the body's id, while already_sent names the request's.
inline std::string read_pending(std::uint64_t id) {
    return "a read of body " + std::to_string(id) + " is already pending";
}
// The status is printed as a number: 302 gives "redirect 302 without a usable location". "Usable"
// covers a location that is absent as well as one that cannot be followed.
inline std::string redirect_without_location(long status) {
    return "redirect " + std::to_string(status) + " without a usable location";
}
// The limit is the number of redirects still followed: with 10, the text describes an eleventh.
inline std::string too_many_redirects(long limit) {
    return "too many redirects (more than " + std::to_string(limit) + ")";
}
// The refused target comes first and the address that sent the client there second. Since
// url_not_in_scope supplies the beginning, a reader that matches on the scope refusal's opening
// words recognises this one as well.
inline std::string redirected_out_of_scope(std::string_view target, std::string_view from) {
    return url_not_in_scope(target) + " (redirected from " + std::string(from) + ")";
}
// 64 bits wide whatever the platform's size_t, so a limit over 4 GiB is printed whole.
inline std::string body_too_large(std::uint64_t limit) {
    return "the response body is larger than the client's limit of " + std::to_string(limit) +
           " bytes";
}
// The encoding is quoted unchanged at the end, where its length or content cannot disturb the
// fixed words.
inline std::string unsupported_content_encoding(std::string_view encoding) {
    return "the response has a content encoding the client does not accept: " +
           std::string(encoding);
}

// The opener and the clipboard.
inline constexpr const char* kChosenApplication =
    "opening with a chosen application is not supported";
inline constexpr const char* kUrlNotOpened = "the URL could not be opened";
inline constexpr const char* kNoClipboardDisplay = "no display to hold the clipboard";
inline constexpr const char* kClipboardNotUtf8 = "clipboard text is not valid UTF-8";

// The desktop update. The updater's own texts: the page logs them and shows its own message.
inline std::string release_json_not_fetched(std::string_view why) {
    // The cause goes in parentheses, so the sentence before it stays the same whatever went wrong.
    return "Could not fetch a valid release JSON from the remote (" + std::string(why) + ")";
}
// For a field that is absent; release_field_not_text is for one that is there with another type,
// such as a number.
inline std::string release_field_missing(std::string_view field) {
    return "the release JSON has no " + std::string(field);
}
inline std::string release_field_not_text(std::string_view field) {
    return "the release JSON's " + std::string(field) + " must be a string";
}
// Blames the release's version. installed_version_invalid has nearly the same words for the
// application's own, so the log shows which side of the comparison was unreadable.
inline std::string release_version_invalid(std::string_view version) {
    return "the release JSON's version is not a semantic version: " + std::string(version);
}
inline std::string release_pub_date_invalid(std::string_view date) {
    return "the release JSON's pub_date is not an RFC 3339 date: " + std::string(date);
}
inline constexpr const char* kReleasePlatformsNotObject =
    "the release JSON's platforms must be an object";
// `target` is the key that was looked up in platforms, so the message shows what the release would
// have to list.
inline std::string release_platform_missing(std::string_view target) {
    return "the platform " + std::string(target) + " was not found in the release JSON's platforms";
}
inline std::string release_url_invalid(std::string_view url) {
    return "the release's url is not an https address: " + std::string(url);
}
inline std::string installed_version_invalid(std::string_view version) {
    return "the installed version is not a semantic version: " + std::string(version);
}
inline constexpr const char* kUpdaterNoEndpoint = "the updater has no endpoint";
// For a key that is absent; public_key_invalid is for one that is present but does not decode.
inline constexpr const char* kUpdaterNoPublicKey = "the updater has no public key";
inline std::string public_key_invalid(std::string_view why) {
    return "the updater's public key cannot be decoded: " + std::string(why);
}
// For a server that answered with an unwanted status, for example "Download request failed with
// status: 404". download_failed covers the failures that have words and no status.
inline std::string download_failed_status(long status) {
    return "Download request failed with status: " + std::to_string(status);
}
inline std::string download_failed(std::string_view why) {
    return "Download request failed: " + std::string(why);
}
inline std::string download_too_large(std::uint64_t limit) {
    return "the download is larger than the updater's limit of " + std::to_string(limit) + " bytes";
}
// A time limit in words: whole seconds as seconds, anything finer as milliseconds.
inline std::string duration_text(std::uint64_t milliseconds) {
    // 30000 gives "30 s" and 1500 gives "1500 ms", so nothing is rounded away. Zero counts as
    // whole seconds, "0 s", and minutes are not used: 600000 gives "600 s".
    return milliseconds % 1000 == 0 ? std::to_string(milliseconds / 1000) + " s"
                                    : std::to_string(milliseconds) + " ms";
}
inline std::string download_too_long(std::uint64_t limit_ms) {
    return "the download took longer than the updater's limit of " + duration_text(limit_ms);
}
// The rate comes first, the window in milliseconds second: (1000, 30000) gives "1000 bytes a
// second over 30 s". Both have the same type, so a swap compiles.
inline std::string download_too_slow(std::uint64_t min_bytes_per_second, std::uint64_t window_ms) {
    return "the download was slower than the updater's minimum of " +
           std::to_string(min_bytes_per_second) + " bytes a second over " +
           duration_text(window_ms);
}
inline constexpr const char* kUpdateInstallRunning =
    "an update is already being installed; this install was not started";
// The signature could not even be read. The three constants that follow are for one that was read
// but names another key, does not fit the package, or has a trusted comment that does not verify.
inline std::string signature_undecodable(std::string_view why) {
    return "the update's signature cannot be decoded: " + std::string(why);
}
inline constexpr const char* kSignatureOtherKey =
    "the update was signed with another key than the updater's public key";
inline constexpr const char* kSignatureMismatch =
    "the update's signature does not match the package";
inline constexpr const char* kTrustedCommentMismatch =
    "the update signature's trusted comment does not verify";
// Two colons separate the entry from the cause: ("bin/app", "is a link") gives "the update package
// is refused: bin/app: is a link".
inline std::string package_refused(std::string_view entry, std::string_view why) {
    return "the update package is refused: " + std::string(entry) + ": " + std::string(why);
}
inline std::string package_unreadable(std::string_view why) {
    return "the update package cannot be read: " + std::string(why);
}
// Speaks of the unpacked size, which can be far above the downloaded size that download_too_large
// is about.
inline std::string package_too_large(std::uint64_t limit) {
    return "the update package unpacks to more than " + std::to_string(limit) + " bytes";
}
inline std::string package_too_many_entries(std::size_t limit) {
    return "the update package holds more than " + std::to_string(limit) + " entries";
}
inline std::string package_lacks_executable(std::string_view name) {
    return "the update package holds no executable " + std::string(name);
}
// `step` says how far the install had come and `why` what stopped it, so the same system error at
// two steps stays distinguishable.
inline std::string install_failed(std::string_view step, std::string_view why) {
    return "the update could not be installed (" + std::string(step) + "): " + std::string(why);
}
// Differs from kSignatureMismatch, which is about the package: here the signature does not cover
// the release as it was announced.
inline std::string signed_release_mismatch(std::string_view why) {
    return "the update's signature does not vouch for this release: " + std::string(why);
}
// The cause is last and the folder early, so the text says which folder was left alone before it
// says why.
inline std::string install_marker_invalid(std::string_view dir, std::string_view why) {
    return "the application's folder " + std::string(dir) +
           " holds no valid install marker, so the update does not replace it: " + std::string(why);
}
// One text for two causes: the folder itself or its parent may be the one that cannot be written,
// so check both when this appears.
inline std::string install_folder_not_writable(std::string_view dir) {
    return "the application's folder " + std::string(dir) +
           " or the folder that holds it is not writable: the update cannot be installed there";
}
// Its first word is the kind of refusal that the page tells apart from other failures.
inline constexpr const char* kUpdatedByPackageManager =
    "PACKAGE_MANAGER: this copy of the application is updated through the system's package "
    "manager";
inline std::string restart_failed(std::string_view why) {
    return "the application could not restart: " + std::string(why);
}

// The session vault.
inline constexpr const char* kEmptyAuthSession = "empty auth session";

}  // namespace tamwick::errors
