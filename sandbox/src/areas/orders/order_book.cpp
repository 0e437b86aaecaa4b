/*
 * Keeps orders, their goods and their payments in three tables tied together by the pay serial.
 * Placing writes one payment row and then its orders, in state 10. Paying happens in two steps:
 * pay stamps paid_at on the payment alone, and sync_paid or sync_member later moves the orders
 * from state 10 to 20. In between, a payment is paid while its orders still count as awaiting it.
 * The amount owed is never stored; it is worked out from goods, shipping and discount wherever it
 * is read.
 */
#include "areas/orders/order_book.h"

#include <algorithm>

namespace sandbox::orders {

namespace {

// An 18-digit serial, the first digit telling pay serials (2) from order numbers (3), made of
// the time and a counter; the first one not yet in use.
template <typename InUse>
std::string new_serial(char kind, std::int64_t now_ms, InUse in_use) {
    for (std::int64_t n = 0;; ++n) {
        // The time fills at most 13 digits and the counter four, so the number never outgrows 17.
        // At 1700000000123 ms the first pay serial tried is 217000000001230000, and the next ends
        // in 0001.
        std::string digits = std::to_string((now_ms % 10'000'000'000'000) * 10'000 + n % 10'000);
        // Small clock values give fewer digits, and the zeros keep the length fixed: 5 ms yields
        // 50000, padded to 00000000000050000.
        digits.insert(0, 17 - std::min<std::size_t>(17, digits.size()), '0');
        std::string serial = kind + digits;
        if (!in_use(serial)) return serial;
    }
}

bool pay_sn_used(Db& db, const std::string& serial) {
    return db.prepare("SELECT 1 FROM order_payments WHERE pay_sn = ?", serial).step();
}

bool order_sn_used(Db& db, const std::string& serial) {
    return db.prepare("SELECT 1 FROM mall_orders WHERE order_sn = ?", serial).step();
}

std::int64_t goods_of(const NewOrder& order) {
    std::int64_t goods = 0;
    for (const auto& line : order.lines) goods += line.price * line.quantity;
    return goods;
}

// Writes the order row and then its goods, and returns the order as find_orders would read it,
// except that store_name stays empty because no store is looked up here.
Order insert_order(Db& db, std::int64_t member_id, const std::string& pay_sn, std::int64_t state,
                   bool evaluated, const NewOrder& order, std::int64_t at_s,
                   std::int64_t serial_ms) {
    // The serial is checked against rows already inserted, so orders placed in the same
    // millisecond get different ones: the second finds 0000 taken and uses 0001. Choosing all
    // serials before inserting would lose that.
    const auto order_sn =
        new_serial('3', serial_ms, [&](const std::string& sn) { return order_sn_used(db, sn); });
    const auto goods = goods_of(order);
    db.prepare(
          "INSERT INTO mall_orders (member_id, store_id, order_sn, pay_sn, state, evaluated,"
          " goods_amount, shipping, discount, address_id, created_at)"
          " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          member_id, order.store_id, order_sn, pay_sn, state, evaluated ? 1 : 0, goods,
          order.shipping, order.discount, order.address_id, at_s)
        .run();
    Order placed;
    // Taken before the goods rows go in, since each of those inserts would replace the last id.
    placed.id = db.last_insert_id();
    placed.member_id = member_id;
    placed.store_id = order.store_id;
    placed.order_sn = order_sn;
    placed.pay_sn = pay_sn;
    placed.state = state;
    placed.evaluated = evaluated;
    // Goods of 1000 with shipping 500 and a discount of 2000 come to -500, which becomes 0. The
    // queries in PAYMENT_COLUMNS and find_orders repeat this formula in SQL, so a change here must
    // be made there too.
    placed.amount = std::max<std::int64_t>(0, goods + order.shipping - order.discount);
    placed.created_at_s = at_s;
    placed.lines = order.lines;
    for (const auto& line : order.lines) {
        db.prepare(
              "INSERT INTO mall_order_goods (order_id, product_id, name, price, quantity, photo)"
              " VALUES (?, ?, ?, ?, ?, ?)",
              placed.id, line.product_id, line.name, line.price, line.quantity, line.photo)
            .run();
    }
    return placed;
}

void insert_payment(Db& db, const std::string& pay_sn, std::int64_t member_id,
                    std::int64_t created_ms, std::optional<std::int64_t> paid_ms) {
    db.prepare(
          "INSERT INTO order_payments (pay_sn, member_id, created_at, paid_at) VALUES (?, ?, ?, ?)",
          pay_sn, member_id, created_ms, paid_ms)
        .run();
}

std::vector<OrderLine> lines_of(Db& db, std::int64_t order_id) {
    std::vector<OrderLine> lines;
    auto rows = db.prepare(
        "SELECT product_id, name, price, quantity, photo FROM mall_order_goods"
        " WHERE order_id = ? ORDER BY id",
        order_id);
    while (rows.step()) {
        OrderLine line{rows.int64(0), rows.text(1), rows.int64(2), rows.int64(3), std::nullopt};
        // A null photo stays nullopt; read as a number it could pass for a real photo.
        if (!rows.is_null(4)) line.photo = static_cast<int>(rows.int64(4));
        lines.push_back(std::move(line));
    }
    return lines;
}

// Reads by position, so the indexes must follow the column order of PAYMENT_COLUMNS.
Payment payment_from_row(const Statement& row) {
    Payment payment;
    payment.pay_sn = row.text(0);
    payment.member_id = row.int64(1);
    payment.qr_content = row.text(2);
    payment.code_at_ms = row.int64(3);
    payment.paid = row.int64(4) != 0;
    payment.amount = row.int64(5);
    payment.awaiting = row.int64(6);
    return payment;
}

// A macro rather than a constant, so that each caller's WHERE clause joins it as one string
// literal. The sum and the count cover orders in state 10 alone, so both drop to 0 once the orders
// have moved on. Each order is clamped before summing: 300 and -200 add up to 300, not 100.
#define PAYMENT_COLUMNS                                                                      \
    "SELECT p.pay_sn, p.member_id, coalesce(p.qr_content, ''), coalesce(p.code_at, 0),"      \
    " p.paid_at IS NOT NULL,"                                                                \
    " (SELECT coalesce(sum(max(0, goods_amount + shipping - discount)), 0) FROM mall_orders" \
    "   WHERE pay_sn = p.pay_sn AND state = 10),"                                            \
    " (SELECT count(*) FROM mall_orders WHERE pay_sn = p.pay_sn AND state = 10)"             \
    " FROM order_payments p"

}  // namespace

Placement place_orders(Db& db, std::int64_t member_id, const std::vector<NewOrder>& orders,
                       std::int64_t now_ms) {
    Placement placement;
    placement.pay_sn =
        new_serial('2', now_ms, [&](const std::string& sn) { return pay_sn_used(db, sn); });
    insert_payment(db, placement.pay_sn, member_id, now_ms, std::nullopt);
    for (const auto& order : orders) {
        // Payments keep their times in milliseconds, orders in seconds, hence the division; the
        // full milliseconds still go into the serial.
        placement.orders.push_back(insert_order(db, member_id, placement.pay_sn, kAwaitingPayment,
                                                false, order, now_ms / 1000, now_ms));
        placement.amount += placement.orders.back().amount;
    }
    return placement;
}

void put_orders(Db& db, std::int64_t member_id, const std::string& pay_sn, std::int64_t state,
                bool evaluated, const std::vector<NewOrder>& orders, std::int64_t at_s) {
    // Any state past awaiting payment implies a payment, so paid_at is set for it. Without that, a
    // seeded order in state 20 would belong to an unpaid serial.
    const bool paid = state != kAwaitingPayment && state != kCancelled;
    insert_payment(db, pay_sn, member_id, at_s * 1000,
                   paid ? std::optional<std::int64_t>(at_s * 1000) : std::nullopt);
    for (const auto& order : orders) {
        insert_order(db, member_id, pay_sn, state, evaluated, order, at_s, at_s * 1000);
    }
}

std::optional<StateFilter> state_filter(const std::string& state_type) {
    if (state_type.empty()) return StateFilter{};
    if (state_type == "1") return StateFilter{kAwaitingPayment};
    if (state_type == "2") return StateFilter{kAwaitingShipment};
    if (state_type == "3") return StateFilter{kAwaitingReceipt};
    // "4" takes in received orders whether evaluated or not, while "5" narrows the same state to
    // those not yet evaluated.
    if (state_type == "4") return StateFilter{kReceived};
    if (state_type == "5") return StateFilter{kReceived, true};
    return std::nullopt;
}

OrderPage find_orders(Db& db, std::int64_t member_id, const StateFilter& filter,
                      const PageRequest& page) {
    OrderPage found;
    // A null ?2 switches the state test off. Orders placed together share created_at, so sorting
    // by pay_sn next keeps them adjacent, as the grouping in order_list needs, and the id settles
    // the remaining ties so that pages do not overlap. LIMIT counts orders, not serials, so a page
    // may end in the middle of a group.
    auto rows = db.prepare(
        "SELECT o.id, o.member_id, o.store_id, s.name, o.order_sn, o.pay_sn, o.state,"
        " o.evaluated, max(0, o.goods_amount + o.shipping - o.discount), o.created_at"
        " FROM mall_orders o JOIN mall_stores s ON s.id = o.store_id"
        " WHERE o.member_id = ?1 AND (?2 IS NULL OR o.state = ?2) AND (?3 = 0 OR o.evaluated = 0)"
        " ORDER BY o.created_at DESC, o.pay_sn DESC, o.id LIMIT ?4 OFFSET ?5",
        member_id, filter.state, filter.unevaluated_only ? 1 : 0, page.size, page.offset());
    while (rows.step()) {
        Order order;
        order.id = rows.int64(0);
        order.member_id = rows.int64(1);
        order.store_id = rows.int64(2);
        order.store_name = rows.text(3);
        order.order_sn = rows.text(4);
        order.pay_sn = rows.text(5);
        order.state = rows.int64(6);
        order.evaluated = rows.int64(7) != 0;
        order.amount = rows.int64(8);
        order.created_at_s = rows.int64(9);
        found.orders.push_back(std::move(order));
    }
    for (auto& order : found.orders) order.lines = lines_of(db, order.id);
    // Repeats the filters above without the limit, so the total covers all pages. The two
    // conditions must change together.
    auto total = db.prepare(
        "SELECT count(*) FROM mall_orders WHERE member_id = ?1 AND (?2 IS NULL OR state = ?2)"
        " AND (?3 = 0 OR evaluated = 0)",
        member_id, filter.state, filter.unevaluated_only ? 1 : 0);
    total.step();
    found.total = total.int64(0);
    return found;
}

StateCounts count_states(Db& db, std::int64_t member_id) {
    // Each comparison yields 1 or 0, so its sum is a count. For a member without orders sum gives
    // null, which coalesce turns into 0.
    auto row = db.prepare(
        "SELECT coalesce(sum(state = 10), 0), coalesce(sum(state = 20), 0),"
        " coalesce(sum(state = 30), 0), coalesce(sum(state = 40 AND evaluated = 0), 0)"
        " FROM mall_orders WHERE member_id = ?",
        member_id);
    row.step();
    return {row.int64(0), row.int64(1), row.int64(2), row.int64(3)};
}

std::optional<Payment> find_payment(Db& db, const std::string& pay_sn) {
    auto row = db.prepare(PAYMENT_COLUMNS " WHERE p.pay_sn = ?", pay_sn);
    if (!row.step()) return std::nullopt;
    return payment_from_row(row);
}

std::vector<Payment> waiting_payments(Db& db, std::optional<std::int64_t> member_id) {
    std::vector<Payment> found;
    // The EXISTS test drops codes whose orders have all left state 10, for instance by being
    // cancelled, although the payment itself is still unpaid.
    auto rows = db.prepare(PAYMENT_COLUMNS
                           " WHERE p.code_at IS NOT NULL AND p.paid_at IS NULL"
                           " AND (?1 IS NULL OR p.member_id = ?1)"
                           " AND EXISTS (SELECT 1 FROM mall_orders WHERE pay_sn = p.pay_sn"
                           "   AND state = 10)"
                           " ORDER BY p.code_at DESC, p.pay_sn DESC",
                           member_id);
    while (rows.step()) found.push_back(payment_from_row(rows));
    return found;
}

// A newer code replaces the earlier one, so just the latest can be listed. An unknown serial
// matches no row and changes nothing.
void record_code(Db& db, const std::string& pay_sn, const std::string& qr_content,
                 std::int64_t now_ms) {
    db.prepare("UPDATE order_payments SET qr_content = ?, code_at = ? WHERE pay_sn = ?", qr_content,
               now_ms, pay_sn)
        .run();
}

std::optional<std::string> pay(Db& db, const std::string& pay_sn, std::int64_t now_ms) {
    const auto payment = find_payment(db, pay_sn);
    if (!payment) return "no payment has the serial " + pay_sn;
    // Tested before awaiting, so a serial already paid and synced is reported as paid rather than
    // as having nothing to pay.
    if (payment->paid) return "the payment " + pay_sn + " is paid already";
    if (payment->awaiting == 0) return "no order of " + pay_sn + " awaits payment";
    if (payment->qr_content.empty()) return "no payment code was shown for " + pay_sn;
    // The orders stay in state 10 here; a later sync moves them.
    db.prepare("UPDATE order_payments SET paid_at = ? WHERE pay_sn = ?", now_ms, pay_sn).run();
    return std::nullopt;
}

SyncOutcome sync_paid(Db& db, const std::string& pay_sn) {
    const auto payment = find_payment(db, pay_sn);
    // Tested before paid, so repeating the call after a move gives kNotPending, not a second
    // kMoved. An unknown serial gets the same answer.
    if (!payment || payment->awaiting == 0) return SyncOutcome::kNotPending;
    if (!payment->paid) return SyncOutcome::kUnpaid;
    db.prepare("UPDATE mall_orders SET state = 20 WHERE pay_sn = ? AND state = 10", pay_sn).run();
    return SyncOutcome::kMoved;
}

// Works in one statement over all the member's serials; orders already past state 10 are
// untouched, so repeating it is harmless.
void sync_member(Db& db, std::int64_t member_id) {
    db.prepare(
          "UPDATE mall_orders SET state = 20 WHERE member_id = ? AND state = 10 AND pay_sn IN"
          " (SELECT pay_sn FROM order_payments WHERE paid_at IS NOT NULL)",
          member_id)
        .run();
}

}  // namespace sandbox::orders
