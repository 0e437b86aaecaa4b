// Transfer workloads for the bridge benchmark (bench/bridge.mjs), as /v1 methods: the app's
// page measures its hostFetch beside the web view's own fetch on the same URLs, and only /v1
// answers a page from another origin. No tables, no seed; nothing here reads or changes state.
#include <string>

#include "core/area.h"

namespace sandbox::bench {

namespace {

constexpr long long kMaxBytes = 64LL << 20;

MethodResult ping(CallContext&) { return ok({{"ok", true}}); }

// GET with `size`: that many bytes of text in `data.bytes`. POST: the size of what was sent,
// a multipart upload counting its files.
MethodResult bytes(CallContext& context) {
    if (!context.params.files.empty()) {
        std::size_t received = 0;
        for (const auto& [name, file] : context.params.files) received += file.content.size();
        return ok({{"received", received}});
    }
    long long size = -1;
    try {
        size = std::stoll(context.params.get("size").value_or("-1"));
    } catch (const std::exception&) {
    }
    if (size < 0 || size > kMaxBytes) {
        return fail(kBadRequest, "size must be a number of bytes from 0 to 64 MiB");
    }
    return ok({{"bytes", std::string(static_cast<std::size_t>(size), 'x')}});
}

void add_methods(MethodRegistry& registry) {
    registry.add("sandbox_bench", "ping", Access::kAnyone, ping);
    registry.add("sandbox_bench", "bytes", Access::kAnyone, bytes);
}

const AreaRegistration kRegistration{{
    .name = "bench",
    .seeded_after = {},
    .schema = "",
    .seed = nullptr,
    .add_methods = add_methods,
    .add_controls = nullptr,
}};

}  // namespace

}  // namespace sandbox::bench
