/*
 * Reads and writes cart_lines, the table holding one line per member and product. The lookups
 * share one column order, which line_from_row turns into a Line. Stock is not checked here, so
 * callers compare quantities with it before they write.
 */
#include "areas/cart/cart_lines.h"

namespace sandbox::cart {

namespace {

// Reads columns by position, so each SELECT passed to it must list id, member_id, product_id,
// quantity in that order.
Line line_from_row(const Statement& row) {
    return Line{row.int64(0), row.int64(1), row.int64(2), row.int64(3)};
}

}  // namespace

std::vector<Line> member_lines(Db& db, std::int64_t member_id) {
    std::vector<Line> lines;
    auto rows = db.prepare(
        "SELECT id, member_id, product_id, quantity FROM cart_lines WHERE member_id = ?"
        " ORDER BY id",
        member_id);
    while (rows.step()) lines.push_back(line_from_row(rows));
    return lines;
}

std::optional<Line> find_line(Db& db, std::int64_t member_id, std::int64_t id) {
    auto row = db.prepare(
        "SELECT id, member_id, product_id, quantity FROM cart_lines WHERE id = ? AND member_id = ?",
        id, member_id);
    if (!row.step()) return std::nullopt;
    return line_from_row(row);
}

std::optional<Line> line_of_product(Db& db, std::int64_t member_id, std::int64_t product_id) {
    auto row = db.prepare(
        "SELECT id, member_id, product_id, quantity FROM cart_lines"
        " WHERE member_id = ? AND product_id = ?",
        member_id, product_id);
    if (!row.step()) return std::nullopt;
    return line_from_row(row);
}

// On a conflict only the quantity grows: 2 in the cart plus 3 gives 5, while the id and added_at
// stay as they were. The line is read back to get its id and the summed quantity.
Line add_to_line(Db& db, std::int64_t member_id, std::int64_t product_id, std::int64_t quantity,
                 std::int64_t now_s) {
    db.prepare(
          "INSERT INTO cart_lines (member_id, product_id, quantity, added_at) VALUES (?, ?, ?, ?)"
          " ON CONFLICT (member_id, product_id) DO UPDATE SET quantity = quantity + "
          "excluded.quantity",
          member_id, product_id, quantity, now_s)
        .run();
    return *line_of_product(db, member_id, product_id);
}

// Does not look at the owner, so callers first get the line through find_line. The table's CHECK
// rejects a quantity below 1.
void set_quantity(Db& db, std::int64_t line_id, std::int64_t quantity) {
    db.prepare("UPDATE cart_lines SET quantity = ? WHERE id = ?", quantity, line_id).run();
}

void remove_lines(Db& db, std::int64_t member_id, const std::vector<std::int64_t>& ids) {
    for (const auto id : ids) {
        db.prepare("DELETE FROM cart_lines WHERE id = ? AND member_id = ?", id, member_id).run();
    }
}

}  // namespace sandbox::cart
