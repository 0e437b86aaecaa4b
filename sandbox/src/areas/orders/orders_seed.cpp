// Orders of two members. kSeededMember has forty, in every state, newest first awaiting
// payment, a third of them placed two stores at a time under one pay serial: two full pages of
// the list, the second of them the last. kReviewMember has two orders awaiting payment under
// one serial, one awaiting shipment, three awaiting receipt and five awaiting a review.
#include <chrono>
#include <set>

#include "areas/mall/products.h"
#include "areas/orders/order_book.h"
#include "areas/orders/orders_area.h"

namespace sandbox::orders {

namespace {

constexpr std::int64_t kSeededMember = 10001;
constexpr std::int64_t kReviewMember = 10006;
constexpr std::int64_t kProductCount = 150;

struct SeedState {
    std::int64_t state;
    bool evaluated;
};

constexpr SeedState kCycle[] = {{kAwaitingPayment, false}, {kAwaitingShipment, false},
                                {kAwaitingReceipt, false}, {kReceived, false},
                                {kReceived, true},         {kCancelled, false},
                                {kReceived, true}};

std::string seed_pay_sn(std::int64_t member_id, int k) {
    std::string digits = std::to_string(member_id * 1000 + k);
    digits.insert(0, 16 - digits.size(), '0');
    return "29" + digits;
}

OrderLine line_of(const mall::Product& product, std::int64_t quantity) {
    OrderLine line{product.id, product.name, product.price, quantity, std::nullopt};
    if (!product.photos.empty()) line.photo = product.photos[0];
    return line;
}

// An order of the store of the first product from `start` on whose store is not in `taken`,
// with a second product of that store when `two_lines`.
NewOrder order_from(Db& db, std::int64_t start, std::set<std::int64_t>& taken, bool two_lines,
                    std::int64_t quantity) {
    for (std::int64_t step = 0; step < kProductCount; ++step) {
        const auto product = mall::find_product(db, 1 + (start + step) % kProductCount);
        if (!product || taken.contains(product->store_id)) continue;
        taken.insert(product->store_id);
        NewOrder order;
        order.store_id = product->store_id;
        order.lines.push_back(line_of(*product, quantity));
        if (two_lines) {
            auto other = db.prepare(
                "SELECT id FROM mall_products WHERE store_id = ? AND id <> ? ORDER BY id LIMIT 1",
                product->store_id, product->id);
            if (other.step()) {
                if (const auto second = mall::find_product(db, other.int64(0))) {
                    order.lines.push_back(line_of(*second, 1));
                }
            }
        }
        std::int64_t goods = 0;
        for (const auto& line : order.lines) goods += line.price * line.quantity;
        order.shipping = goods < 9900 ? 800 : 0;
        return order;
    }
    throw DbError("the mall has too few stores for the seeded orders");
}

void seed_member(Db& db, std::int64_t member_id, const std::vector<SeedState>& serials,
                 const std::vector<int>& stores_per_serial, std::int64_t now_s) {
    for (std::size_t k = 0; k < serials.size(); ++k) {
        std::set<std::int64_t> taken;
        std::vector<NewOrder> orders;
        for (int j = 0; j < stores_per_serial[k]; ++j) {
            const auto start = static_cast<std::int64_t>((k * 5 + j * 3) * 7 + member_id);
            orders.push_back(order_from(db, start, taken, (k + j) % 2 == 0,
                                        1 + static_cast<std::int64_t>((k + j) % 3)));
        }
        const auto at = now_s - 3600 - static_cast<std::int64_t>(k) * 40'000;
        put_orders(db, member_id, seed_pay_sn(member_id, static_cast<int>(k)), serials[k].state,
                   serials[k].evaluated, orders, at);
    }
}

}  // namespace

void seed_orders(Db& db) {
    const auto now_s = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    std::vector<SeedState> serials;
    std::vector<int> stores;
    for (int k = 0; k < 30; ++k) {
        serials.push_back(kCycle[k % std::size(kCycle)]);
        stores.push_back(k % 3 == 0 ? 2 : 1);
    }
    seed_member(db, kSeededMember, serials, stores, now_s);

    serials = {{kAwaitingPayment, false}, {kAwaitingShipment, false}, {kAwaitingReceipt, false},
               {kAwaitingReceipt, false}, {kAwaitingReceipt, false},  {kReceived, false},
               {kReceived, false},        {kReceived, false},         {kReceived, false},
               {kReceived, false},        {kReceived, true},          {kCancelled, false}};
    stores.assign(serials.size(), 1);
    stores[0] = 2;
    seed_member(db, kReviewMember, serials, stores, now_s);
}

}  // namespace sandbox::orders
