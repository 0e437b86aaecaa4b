// The update manifest and the packages, read from the files that scripts/make-update-package
// writes for each version (in the sandbox's updates directory):
//
//   VERSION/update.json                       the manifest entry (version, notes, pub_date, ...)
//   VERSION/tamwick-desktop.tar.gz[.minisig]  the package and its minisign signature
//   VERSION/broken/...                        what the broken forms need that takes the
//                                             publisher's key: hostile packages signed with it,
//                                             a damaged signature, one made with another key
//
// The forms that need no key (tampered, truncated, slow) are made here from the package. The
// manifest names the package under the platform of the entry that the script wrote (the build's).
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "areas/desktopUpdate/desktopUpdate_area.h"
#include "core/envelope.h"

namespace sandbox::desktop_update {

namespace {

using nlohmann::json;

constexpr const char* kManifestPath = "/app/desktop/linux/update.json";
constexpr const char* kPackagesPath = "/app/desktop/linux/packages/";
constexpr const char* kPackageName = "tamwick-desktop";

enum class Change { none, flip_byte, cut_in_half, slow };

struct Form {
    const char* name;       // as published and in the package's address; "" for the real one
    const char* package;    // file in the version's directory
    const char* signature;  // the minisign signature file served with it
    Change change;
};

constexpr Form kForms[] = {
    {"", "tamwick-desktop.tar.gz", "tamwick-desktop.tar.gz.minisig", Change::none},
    // The real package and signature, the bytes changed on the way.
    {"tampered", "tamwick-desktop.tar.gz", "tamwick-desktop.tar.gz.minisig", Change::flip_byte},
    {"truncated", "tamwick-desktop.tar.gz", "tamwick-desktop.tar.gz.minisig", Change::cut_in_half},
    // The real package, slowly: for what the app shows while it downloads.
    {"slow", "tamwick-desktop.tar.gz", "tamwick-desktop.tar.gz.minisig", Change::slow},
    {"bad-signature", "tamwick-desktop.tar.gz", "broken/bad-signature.minisig", Change::none},
    {"wrong-key", "tamwick-desktop.tar.gz", "broken/wrong-key.minisig", Change::none},
    // The real package, signed as another release than the one the manifest offers.
    {"other-version", "tamwick-desktop.tar.gz", "broken/other-version.minisig", Change::none},
    {"installed-version", "tamwick-desktop.tar.gz", "broken/installed-version.minisig",
     Change::none},
    {"older-version", "tamwick-desktop.tar.gz", "broken/older-version.minisig", Change::none},
    {"other-platform", "tamwick-desktop.tar.gz", "broken/other-platform.minisig", Change::none},
    // Properly signed archives that try to write outside the application's directory.
    {"hostile-absolute", "broken/hostile-absolute.tar.gz", "broken/hostile-absolute.tar.gz.minisig",
     Change::none},
    {"hostile-parent", "broken/hostile-parent.tar.gz", "broken/hostile-parent.tar.gz.minisig",
     Change::none},
    {"hostile-symlink", "broken/hostile-symlink.tar.gz", "broken/hostile-symlink.tar.gz.minisig",
     Change::none},
    {"hostile-device", "broken/hostile-device.tar.gz", "broken/hostile-device.tar.gz.minisig",
     Change::none},
};

const Form* form_named(const std::string& name) {
    for (const Form& form : kForms) {
        if (name == form.name) return &form;
    }
    return nullptr;
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (!file && !file.eof()) return std::nullopt;
    return std::move(bytes).str();
}

std::string base64(std::string_view bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

// The file name of a form's package in its address.
std::string served_name(const Form& form) { return *form.name ? form.name : kPackageName; }

void reply_error(httplib::Response& response, int status, const std::string& text) {
    response.status = status;
    response.set_content(json_text(json{{"error", text}}), "application/json; charset=utf-8");
}

// Sends the package in 30 pieces about 100 ms apart.
void serve_slowly(httplib::Response& response, std::string bytes) {
    auto body = std::make_shared<std::string>(std::move(bytes));
    const std::size_t piece = std::max<std::size_t>(1, (body->size() + 29) / 30);
    response.set_content_provider(
        body->size(), "application/octet-stream",
        [body, piece](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::size_t size = std::min({piece, length, body->size() - offset});
            return sink.write(body->data() + offset, size);
        });
}

}  // namespace

bool is_release_version(const std::string& text) {
    static const std::regex kSemver(
        R"((0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*))"
        R"((-[0-9A-Za-z-]+(\.[0-9A-Za-z-]+)*)?(\+[0-9A-Za-z-]+(\.[0-9A-Za-z-]+)*)?)");
    return text.size() <= 64 && std::regex_match(text, kSemver);
}

bool is_package_form(const std::string& form) { return form_named(form) != nullptr; }

std::variant<json, std::string> release_manifest(const std::filesystem::path& updates_dir,
                                                 const std::string& origin,
                                                 const Release& release) {
    const Form* form = form_named(release.form);
    if (!form || !is_release_version(release.version)) return std::string("no such release");
    const auto dir = updates_dir / release.version;
    const auto entry_text = read_file(dir / "update.json");
    if (!entry_text) {
        return "version " + release.version + " was not built: no " +
               (dir / "update.json").string() + " (make it with scripts/make-update-package " +
               release.version + ")";
    }
    const json entry = json::parse(*entry_text, nullptr, false);
    if (!entry.is_object() || entry.value("version", "") != release.version) {
        return (dir / "update.json").string() + " is not the entry of version " + release.version;
    }
    const json& platforms = entry.contains("platforms") ? entry["platforms"] : json();
    if (!platforms.is_object() || platforms.size() != 1) {
        return (dir / "update.json").string() + " does not name the one platform it was built for";
    }
    if (!std::filesystem::is_regular_file(dir / form->package)) {
        return "no package " + (dir / form->package).string();
    }
    const auto signature = read_file(dir / form->signature);
    if (!signature) return "no signature " + (dir / form->signature).string();

    json manifest = {{"version", release.version}};
    if (release.notes) manifest["notes"] = *release.notes;
    if (entry.contains("pub_date")) manifest["pub_date"] = entry["pub_date"];
    manifest["platforms"] = {
        {platforms.begin().key(),
         {{"url", origin + kPackagesPath + release.version + "/" + served_name(*form) + ".tar.gz"},
          {"signature", base64(*signature)}}}};
    return manifest;
}

std::optional<std::string> built_notes(const std::filesystem::path& updates_dir,
                                       const std::string& version) {
    if (!is_release_version(version)) return std::nullopt;
    const auto text = read_file(updates_dir / version / "update.json");
    if (!text) return std::nullopt;
    const json entry = json::parse(*text, nullptr, false);
    if (!entry.is_object() || !entry.contains("notes") || !entry["notes"].is_string()) {
        return std::nullopt;
    }
    return entry["notes"].get<std::string>();
}

std::filesystem::path updates_dir(const AreaSettings& settings) {
    if (auto given = settings.value("updates")) return *given;
    return settings.data_dir / "updates";
}

std::optional<Release> published_release(Db& db) {
    auto row = db.prepare("SELECT version, notes, form FROM desktop_update_release WHERE id = 1");
    if (!row.step()) return std::nullopt;
    return Release{row.text(0), row.is_null(1) ? std::nullopt : std::optional(row.text(1)),
                   row.text(2)};
}

void add_routes(httplib::Server& server, SandboxState& state) {
    // 204 while nothing is published; the manifest of the published release otherwise.
    server.Get(kManifestPath, [&state](const httplib::Request&, httplib::Response& response) {
        std::optional<Release> release;
        {
            std::lock_guard lock(state.db_mutex);
            release = published_release(*state.db);
        }
        if (!release) {
            response.status = 204;
            return;
        }
        auto manifest = release_manifest(updates_dir(state.settings), state.origin, *release);
        if (auto* reason = std::get_if<std::string>(&manifest)) {
            reply_error(response, 500, *reason);
            return;
        }
        response.set_header("Cache-Control", "no-store");
        response.set_content(json_text(std::get<json>(manifest)), "application/json");
    });

    // Every built version and form can be downloaded, published or not, as a release's files
    // stay on a real service's download host. Names come from fixed lists and a checked
    // version, so no path is built from anything else the request carries.
    server.Get(std::string(kPackagesPath) + R"(([^/]+)/([a-z-]+)\.tar\.gz)",
               [&state](const httplib::Request& request, httplib::Response& response) {
                   const std::string version = request.matches[1];
                   const std::string name = request.matches[2];
                   const Form* form = name == kPackageName ? form_named("") : form_named(name);
                   if (!is_release_version(version) || !form) {
                       reply_error(response, 404, "no such package");
                       return;
                   }
                   auto bytes = read_file(updates_dir(state.settings) / version / form->package);
                   if (!bytes) {
                       reply_error(response, 404, "no such package");
                       return;
                   }
                   switch (form->change) {
                       case Change::none:
                           break;
                       case Change::flip_byte:
                           if (!bytes->empty()) (*bytes)[bytes->size() / 2] ^= 0x01;
                           break;
                       case Change::cut_in_half:
                           bytes->resize(bytes->size() / 2);
                           break;
                       case Change::slow:
                           serve_slowly(response, std::move(*bytes));
                           return;
                   }
                   response.set_content(std::move(*bytes), "application/octet-stream");
               });
}

}  // namespace sandbox::desktop_update
