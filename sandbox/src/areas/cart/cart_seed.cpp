// One seeded cart, so that the cart shows lines of two stores at first sight: member 10002's,
// whose lines of one store are not next to each other. The other members start empty.
#include <chrono>

#include "areas/cart/cart_area.h"
#include "areas/cart/cart_lines.h"

namespace sandbox::cart {

namespace {

struct SeedLine {
    std::int64_t product_id;
    std::int64_t quantity;
};

constexpr std::int64_t kMember = 10002;
constexpr SeedLine kLines[] = {{139, 2}, {146, 1}, {135, 3}};

}  // namespace

void seed_carts(Db& db) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    for (const auto& line : kLines) add_to_line(db, kMember, line.product_id, line.quantity, now);
}

}  // namespace sandbox::cart
