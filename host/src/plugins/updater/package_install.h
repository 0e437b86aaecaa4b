// Installing an update package: a gzip tar of the application's directory, unpacked into a
// fresh directory beside the installed one (the same file system) and swapped into its place
// with one atomic rename, so the installed application is either wholly the old version or
// wholly the new one. A package that holds anything but plain files, directories and links
// that stay inside, or that cannot be read to its end, is refused before anything is swapped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include "core/error.h"

namespace tamwick::updater {

// The file the package must hold at its top, and that the restart runs.
inline constexpr const char* kExecutableName = "tamwick-desktop";

struct PackageLimits {
    std::uint64_t max_unpacked_bytes = 2ull * 1024 * 1024 * 1024;
    std::size_t max_entries = 100000;
};

// Unpacks `archive` into `target`, an existing empty directory. Entry names are relative (one
// leading "./" is allowed); absolute names, "." or ".." parts, hard links, devices, pipes and
// sockets, links whose target leaves `target`, names listed twice and entries that would pass
// through a link are refused, and so is a package without an executable kExecutableName at
// its top. On failure `target` may hold a part of the package: the caller removes it.
Status unpack_package(std::span<const std::uint8_t> archive, const std::filesystem::path& target,
                      const PackageLimits& limits = {});

// The renames the swap uses, replaceable so that tests can make them fail. Each answers 0 or
// sets errno and answers -1, as the system calls do.
struct SwapSteps {
    std::function<int(const char* from, const char* to)> exchange;  // renameat2 EXCHANGE
    std::function<int(const char* from, const char* to)> rename;
};
SwapSteps system_swap_steps();

// The last word before the swap: called with the complete new directory; an error stops the
// install (the new directory is removed, the installed one left as it was).
using BeforeSwap = std::function<Status(const std::filesystem::path& staging)>;

// Replaces the directory `app_dir` (absolute) with the package's content. The old version stays
// in place, byte for byte, until the new one is complete: every failure before the swap, and a
// failed swap, leave it as it was. The replaced version is removed afterwards. Which directory
// may be replaced at all is the caller's decision (see update_guard.h).
Status install_package(std::span<const std::uint8_t> archive, const std::filesystem::path& app_dir,
                       const PackageLimits& limits = {},
                       const SwapSteps& steps = system_swap_steps(),
                       const BeforeSwap& before_swap = {});

}  // namespace tamwick::updater
