// The members' mall orders and their payments as they are kept. Checkout places orders and shows
// their payment codes, the phone (a control) pays them, and the member's summary counts them,
// all through this header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/paging.h"

namespace sandbox::orders {

enum OrderState : std::int64_t {
    kCancelled = 0,
    kAwaitingPayment = 10,
    kAwaitingShipment = 20,
    kAwaitingReceipt = 30,
    kReceived = 40,
};

struct OrderLine {
    std::int64_t product_id = 0;
    std::string name;
    std::int64_t price = 0;  // fen
    std::int64_t quantity = 1;
    std::optional<int> photo;  // number of a seeded mall photo
};

// One store's order as it is placed.
struct NewOrder {
    std::int64_t store_id = 0;
    std::vector<OrderLine> lines;
    std::int64_t shipping = 0;  // fen
    std::int64_t discount = 0;  // fen: vouchers and the platform coupon's share
    std::optional<std::int64_t> address_id;
};

struct Order {
    std::int64_t id = 0;
    std::int64_t member_id = 0;
    std::int64_t store_id = 0;
    std::string store_name;
    std::string order_sn;
    std::string pay_sn;
    std::int64_t state = kAwaitingPayment;
    bool evaluated = false;
    std::int64_t amount = 0;  // fen: goods + shipping - discount, never below 0
    std::int64_t created_at_s = 0;
    std::vector<OrderLine> lines;
};

// Orders placed together under one pay serial.
struct Placement {
    std::string pay_sn;
    std::vector<Order> orders;
    std::int64_t amount = 0;  // fen, of every order
};

// Places the orders awaiting payment under a new pay serial.
Placement place_orders(Db& db, std::int64_t member_id, const std::vector<NewOrder>& orders,
                       std::int64_t now_ms);
// The seed's form: orders in a given state and at a given time under a given pay serial
// (paid at that time unless still awaiting payment or cancelled).
void put_orders(Db& db, std::int64_t member_id, const std::string& pay_sn, std::int64_t state,
                bool evaluated, const std::vector<NewOrder>& orders, std::int64_t at_s);

// What the order list's state_type asks for: "1" awaiting payment, "2" shipment, "3" receipt,
// "5" review, "4" received; empty for every order. Nullopt for any other value.
struct StateFilter {
    std::optional<std::int64_t> state;
    bool unevaluated_only = false;
};
std::optional<StateFilter> state_filter(const std::string& state_type);

struct OrderPage {
    std::vector<Order> orders;
    std::int64_t total = 0;
};
// The member's orders, newest first (those of one pay serial next to each other).
OrderPage find_orders(Db& db, std::int64_t member_id, const StateFilter& filter,
                      const PageRequest& page);

struct StateCounts {
    std::int64_t awaiting_payment = 0;
    std::int64_t awaiting_shipment = 0;
    std::int64_t awaiting_receipt = 0;
    std::int64_t awaiting_review = 0;
};
StateCounts count_states(Db& db, std::int64_t member_id);

struct Payment {
    std::string pay_sn;
    std::int64_t member_id = 0;
    std::int64_t amount = 0;    // fen, of the orders still awaiting it
    std::int64_t awaiting = 0;  // orders of the serial still awaiting payment
    std::string qr_content;     // the last code shown; empty before one was
    std::int64_t code_at_ms = 0;
    bool paid = false;
};
std::optional<Payment> find_payment(Db& db, const std::string& pay_sn);
// Codes shown on a desktop and not yet paid, for orders still awaiting payment; newest code
// first; of one member when member_id is given.
std::vector<Payment> waiting_payments(Db& db, std::optional<std::int64_t> member_id);
void record_code(Db& db, const std::string& pay_sn, const std::string& qr_content,
                 std::int64_t now_ms);
// The phone pays: an error text when the serial is unknown, shows no code, is paid already or
// has nothing awaiting payment.
std::optional<std::string> pay(Db& db, const std::string& pay_sn, std::int64_t now_ms);

enum class SyncOutcome { kMoved, kNotPending, kUnpaid };
// Moves the orders of a paid serial from awaiting payment to awaiting shipment.
SyncOutcome sync_paid(Db& db, const std::string& pay_sn);
// Does so for every paid serial of the member.
void sync_member(Db& db, std::int64_t member_id);

}  // namespace sandbox::orders
