// Options that belong to one area (the desktop update packages' folder, say): the area declares
// them in its registration (Area::options), the command line takes them as --NAME VALUE, and
// the area reads them here. The core passes them through without knowing any of them.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace sandbox {

struct AreaSettings {
    // The sandbox's data directory, where an area keeps what it has no option for.
    std::filesystem::path data_dir;
    // Given option values by name (without the leading --).
    std::map<std::string, std::string> values;

    std::optional<std::string> value(const std::string& name) const {
        const auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
};

}  // namespace sandbox
