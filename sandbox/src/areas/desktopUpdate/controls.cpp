// The publisher's side of the desktop update: publish a built version (as built or in a broken
// form), withdraw it.
#include "areas/desktopUpdate/desktopUpdate_area.h"

namespace sandbox::desktop_update {

namespace {

// POST /sandbox/desktop-update/publish {version, notes?, form?}: offers `version`, which
// scripts/make-update-package must have built. notes: a text, or null for a manifest without
// notes; left out, the notes the package was built with. form: a broken form of the package
// (tampered, truncated, bad-signature, wrong-key, slow, hostile-absolute, hostile-parent,
// hostile-symlink, hostile-device); left out, the package as built. Answers the manifest.
ControlReply publish(Db& db, const ControlRequest& request) {
    const auto version = request.text_field("version");
    if (!version || !is_release_version(*version)) {
        return control_error(400, "version (a semantic version such as 1.0.2) is required");
    }
    std::string form;
    if (request.body.contains("form")) {
        const auto& value = request.body["form"];
        if (!value.is_string() || value.get<std::string>().empty() ||
            !is_package_form(value.get<std::string>())) {
            return control_error(400,
                                 "form must be one of tampered, truncated, bad-signature, "
                                 "wrong-key, slow, hostile-absolute, hostile-parent, "
                                 "hostile-symlink, hostile-device, other-version, "
                                 "installed-version, older-version, other-platform");
        }
        form = value.get<std::string>();
    }

    const auto& notes = request.body.contains("notes") ? request.body["notes"] : nlohmann::json();
    if (!notes.is_string() && !notes.is_null()) {
        return control_error(400, "notes must be a text or null");
    }
    Release release{*version, std::nullopt, form};
    if (notes.is_string()) release.notes = notes.get<std::string>();
    if (!request.body.contains("notes"))
        release.notes = built_notes(updates_dir(request.settings), *version);
    // Made once here to refuse what was never built; made again for every check.
    auto built = release_manifest(updates_dir(request.settings), "", release);
    if (auto* reason = std::get_if<std::string>(&built)) return control_error(404, *reason);

    db.prepare(
          "INSERT INTO desktop_update_release (id, version, notes, form) VALUES (1, ?, ?, ?)"
          " ON CONFLICT (id) DO UPDATE SET version = excluded.version, notes = excluded.notes,"
          " form = excluded.form",
          release.version, release.notes, release.form)
        .run();
    return control_ok({{"ok", true}, {"version", release.version}, {"form", release.form}});
}

// POST /sandbox/desktop-update/withdraw: nothing is offered any more (the manifest answers 204).
ControlReply withdraw(Db& db, const ControlRequest&) {
    db.prepare("DELETE FROM desktop_update_release").run();
    return control_ok();
}

}  // namespace

void add_controls(ControlRegistry& registry) {
    registry.post("desktop-update/publish", publish);
    registry.post("desktop-update/withdraw", withdraw);
}

}  // namespace sandbox::desktop_update
