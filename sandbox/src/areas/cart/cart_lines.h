// A member's cart: one line per product, kept in the data file so it outlives a restart. The
// cart's methods and what is bought from the cart read and change it through this header.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/db.h"

namespace sandbox::cart {

struct Line {
    std::int64_t id = 0;  // the cart_id
    std::int64_t member_id = 0;
    std::int64_t product_id = 0;
    std::int64_t quantity = 0;
};

// The member's lines, oldest first.
std::vector<Line> member_lines(Db& db, std::int64_t member_id);
// The member's line `id`; nullopt for a line that is not the member's.
std::optional<Line> find_line(Db& db, std::int64_t member_id, std::int64_t id);
// The member's line of a product, if any.
std::optional<Line> line_of_product(Db& db, std::int64_t member_id, std::int64_t product_id);

// Adds a line, or `quantity` more to the member's line of the product; answers the line.
Line add_to_line(Db& db, std::int64_t member_id, std::int64_t product_id, std::int64_t quantity,
                 std::int64_t now_s);
void set_quantity(Db& db, std::int64_t line_id, std::int64_t quantity);
// Removes the member's lines named; lines of others are left alone.
void remove_lines(Db& db, std::int64_t member_id, const std::vector<std::int64_t>& ids);

}  // namespace sandbox::cart
