// The checkout area: the quote with store vouchers, the platform coupon and shipping under
// either name; placing one order per store under one pay serial, held to its quote, emptying
// the bought cart lines; the refusal control; the payment code.
#include "shop_fixture.h"

namespace sandbox::testing {
namespace {

// Products of the seeded mall: 1 (40.40, store 5), 28 (35.00, store 3), 3 (25.00, store 2),
// 5 (69.00, store 5), 4 (sold out).
struct CartOf {
    std::string lines;  // cart_id as the client sends it
    // In the order the products were added, so index 0 is the line of the first product given to
    // fill_cart.
    std::vector<std::string> cart_ids;
};

// What a client sends back of a quote: the fields it reads, as it reads them.
struct QuoteRead {
    // The amount is the total to pay, with shipping added and the discounts taken off.
    double amount = 0, shipping = 0;
    std::vector<std::string> vouchers;
    // The coupon as "id|price", or empty without one. The three hashes are sent back as received;
    // the tests look at no more than whether they are there and whether they differ.
    std::string rpt, vat_hash, offpay_hash, offpay_hash_batch;
};

// Keeps digits and the decimal point and drops the rest, so "¥5.00" becomes "5.00". The result
// stays text, because the price goes back as written: "5" and "5.00" are not made alike.
std::string price_digits(const json& value) {
    std::string text;
    for (char c : text_of(value)) {
        if ((c >= '0' && c <= '9') || c == '.') text.push_back(c);
    }
    return text;
}

// Turns a quote into what a place must send back. Store vouchers become "id|store|price" and the
// coupon "id|price"; whatever the quote does not offer stays empty, which place_form then sends as
// an empty field.
QuoteRead read_quote(const json& data) {
    QuoteRead quote;
    quote.amount = number_of(data["order_amount"]);
    // The shipping total has one of two names, depending on the address in these tests, so both
    // are tried.
    quote.shipping = number_of(first_of(data, {"shipping_fee_total", "freight_total"}));
    // The stores are keyed by their id, and that key becomes the middle part of the voucher text.
    for (const auto& [store_id, store] : data["store_cart_list"].items()) {
        const auto info = store.value("store_voucher_info", json());
        if (!info.is_object()) continue;
        const auto id = text_of(info.value("voucher_t_id", json()));
        const auto price = price_digits(info.value("voucher_price", json()));
        // A store without a voucher may still have the info object, with an empty id, so id and
        // price must both be there. Voucher 3005 of store 5 at price 5 gives "3005|5|5".
        if (!id.empty() && !price.empty())
            quote.vouchers.push_back(id + "|" + store_id + "|" + price);
    }
    // Sorted so that the list can be compared whatever order the stores come in.
    std::sort(quote.vouchers.begin(), quote.vouchers.end());
    const auto coupon = data.value("rpt_info", json());
    if (coupon.is_object()) {
        const auto price = price_digits(coupon.value("rpacket_price", json()));
        if (!price.empty()) quote.rpt = text_of(coupon["rpacket_t_id"]) + "|" + price;
    }
    quote.vat_hash = text_of(data["vat_hash"]);
    quote.offpay_hash = text_of(data["address_api"]["offpay_hash"]);
    quote.offpay_hash_batch = text_of(data["address_api"]["offpay_hash_batch"]);
    return quote;
}

// Joins with commas and none at the ends. An empty list gives an empty text, which is how a place
// says that it uses no voucher.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ",") + part;
    return text;
}

// Adds the two steps of buying to the shop fixture: fill_cart gives the lines, read_quote reads
// the answer of the first step, and place_form builds the second from it. The calls go out as
// buyer_ unless another token is passed.
class CheckoutTest : public ShopTest {
  protected:
    // Puts the products in the buyer's cart; the line list of those named in `bought`.
    CartOf fill_cart(const std::vector<std::pair<int, int>>& products) const {
        CartOf cart;
        for (const auto& [product, quantity] : products) {
            const auto added = member_ok(
                "member_cart/cart_add",
                {{"items_id", std::to_string(product)}, {"quantity", std::to_string(quantity)}},
                buyer_);
            // The line id is assigned by the server and is not the product id, so it has to be
            // read from the answer before the lines can be quoted.
            const auto id = text_of(added["cart_id"]);
            cart.cart_ids.push_back(id);
            cart.lines += (cart.lines.empty() ? "" : ",") + id + "|" + std::to_string(quantity);
        }
        return cart;
    }

    // Returns the envelope whatever its code, for tests that expect a refusal. Quotes that must
    // succeed use member_ok instead.
    json quote_call(const std::string& ifcart, const std::string& lines, const std::string& address,
                    const std::string& token) const {
        return member_call("member_buy/buy_step1",
                           {{"ifcart", ifcart}, {"cart_id", lines}, {"address_id", address}},
                           token);
    }

    // The fifteen fields of a place as the client fills them from a quote.
    static httplib::Params place_form(const std::string& ifcart, const std::string& lines,
                                      const std::string& address, const QuoteRead& quote) {
        // With ifcart 1 the ids in `lines` are cart lines; with 0 they are products, so "3|1" is
        // then one piece of product 3. Fields without a value are still sent as empty, because a
        // place with one of them left out is refused.
        return {{"ifcart", ifcart},
                {"cart_id", lines},
                {"address_id", address},
                {"vat_hash", quote.vat_hash},
                {"offpay_hash", quote.offpay_hash},
                {"offpay_hash_batch", quote.offpay_hash_batch},
                {"pay_name", "online"},
                {"invoice_id", ""},
                {"rpt", quote.rpt},
                {"voucher", joined(quote.vouchers)},
                {"pay_message", ""},
                {"pd_pay", ""},
                {"rcb_pay", ""},
                {"password", ""},
                {"fcode", ""}};
    }

    // Quotes and places the lines; the place's answer.
    json buy(const std::string& ifcart, const std::string& lines,
             const std::string& address) const {
        // The quote is taken with the same lines and address that are placed next, since a place
        // that differs from its quote is refused.
        const auto quote = read_quote(
            member_ok("member_buy/buy_step1",
                      {{"ifcart", ifcart}, {"cart_id", lines}, {"address_id", address}}, buyer_));
        return member_ok("member_buy/buy_step2", place_form(ifcart, lines, address, quote), buyer_);
    }

    // Reads the cart through the control, without a client call. The product ids come in the order
    // of the cart's lines, and the tests compare that order too.
    std::vector<std::string> cart_products() const {
        const auto reply = get("/sandbox/cart?member_id=10001");
        EXPECT_EQ(reply.status, 200) << reply.body;
        std::vector<std::string> products;
        // Kept in a variable because the loop below refers into it; looping over a part of the
        // temporary would read a destroyed value.
        const auto cart = reply.parsed();
        for (const auto& line : cart["lines"]) products.push_back(text_of(line["items_id"]));
        return products;
    }
};

TEST_F(CheckoutTest, TheQuoteProposesStoreVouchersTheCouponAndShippingUnderEitherName) {
    // Store 5: 80.80 (a voucher of 5, 8 shipping); store 3: 35.00 (a voucher of 5 written
    // "¥5.00", 8 shipping); store 2: 25.00 (no voucher, 8 shipping). 140.80 of goods earn the
    // coupon of 10: 140.80 + 24 - 10 - 10.
    const auto cart = fill_cart({{1, 2}, {28, 1}, {3, 1}});
    struct Case {
        const char* address;
        const char* shipping_field;
    };
    // Address 1 is answered with the first field name and address 2 with the second. Apart from
    // that, both quotes must give the same figures.
    for (const Case& c : {Case{"1", "shipping_fee_total"}, Case{"2", "freight_total"}}) {
        SCOPED_TRACE(c.address);
        const auto data = member_ok(
            "member_buy/buy_step1",
            {{"ifcart", "1"}, {"cart_id", cart.lines}, {"address_id", c.address}}, buyer_);
        EXPECT_TRUE(data.contains(c.shipping_field)) << data.dump();
        const auto quote = read_quote(data);
        // 80.80 + 35.00 + 25.00 is 140.80. Adding 24 of shipping and taking off 10 of vouchers and
        // 10 of coupon leaves 144.80.
        EXPECT_DOUBLE_EQ(quote.amount, 144.8);
        EXPECT_DOUBLE_EQ(quote.shipping, 24);
        EXPECT_EQ(quote.vouchers, (std::vector<std::string>{"3003|3|5.00", "3005|5|5"}));
        EXPECT_EQ(quote.rpt, "9001|10.00");
        EXPECT_FALSE(quote.vat_hash.empty());
        EXPECT_FALSE(quote.offpay_hash.empty());
    }
    // The hashes belong to the address.
    const auto first = read_quote(
        member_ok("member_buy/buy_step1",
                  {{"ifcart", "1"}, {"cart_id", cart.lines}, {"address_id", "1"}}, buyer_));
    const auto second = read_quote(
        member_ok("member_buy/buy_step1",
                  {{"ifcart", "1"}, {"cart_id", cart.lines}, {"address_id", "2"}}, buyer_));
    // The lines are the same in both quotes, so the difference can come only from the address.
    EXPECT_NE(first.vat_hash, second.vat_hash);
    EXPECT_NE(first.offpay_hash, second.offpay_hash);

    // One product bought at once, below every discount: 25.00 + 8 shipping, no voucher (its
    // store's voucher info is there but empty) and no coupon.
    const auto direct = member_ok(
        "member_buy/buy_step1", {{"ifcart", "0"}, {"cart_id", "3|1"}, {"address_id", "1"}}, buyer_);
    const auto plain = read_quote(direct);
    EXPECT_DOUBLE_EQ(plain.amount, 33);
    EXPECT_DOUBLE_EQ(plain.shipping, 8);
    EXPECT_TRUE(plain.vouchers.empty());
    EXPECT_EQ(plain.rpt, "");
    // The info object is present with an empty id, which is the case that read_quote has to skip.
    EXPECT_EQ(direct["store_cart_list"]["2"]["store_voucher_info"]["voucher_t_id"], "");
}

TEST_F(CheckoutTest, AQuoteForLinesOrAnAddressThatAreNotThereIsAnEnvelopeError) {
    const auto cart = fill_cart({{3, 1}});
    const auto other = sign_in(kOtherPhone);
    struct Case {
        const char* what;
        // With ifcart 1 the number before the bar is a cart line, with 0 a product. The same "3|1"
        // therefore means different things in the cases below.
        std::string ifcart, lines, address;
    };
    for (const Case& c :
         {Case{"unknown product", "0", "99999|1", "1"},
          Case{"another member's cart line", "1", "3|1", "1"},
          Case{"unknown address", "0", "3|1", "999"},
          Case{"another member's address", "0", "3|1", "3"}, Case{"sold out", "0", "4|1", "1"},
          Case{"beyond the stock", "0", "3|117", "1"}, Case{"quantity 0", "0", "3|0", "1"},
          Case{"not a line list", "0", "3", "1"},
          Case{"ifcart neither 0 nor 1", "2", "3|1", "1"}}) {
        const auto envelope = quote_call(c.ifcart, c.lines, c.address, buyer_);
        // The default of 0 makes an envelope without a code count as a success, and so fail here.
        EXPECT_NE(envelope.value("code", 0), 0) << c.what << ": " << envelope.dump();
        EXPECT_FALSE(text_of(envelope["data"]["error"]).empty()) << c.what;
    }
    // The cart line is the buyer's: another member cannot quote it.
    EXPECT_NE(quote_call("1", cart.lines, "3", other).value("code", 0), 0);
}

TEST_F(CheckoutTest, PlacingMakesOneOrderPerStoreUnderOnePaySerialAndEmptiesTheBoughtLines) {
    const auto cart = fill_cart({{1, 2}, {28, 1}, {3, 1}});
    fill_cart({{5, 1}});  // stays in the cart
    // Taken before buying, because the member may have orders awaiting payment already; the test
    // then looks for three more.
    const auto before = all_orders(buyer_, "1").size();

    const auto placed = buy("1", cart.lines, "1");
    const auto pay_sn = text_of(placed["pay_sn"]);
    ASSERT_EQ(pay_sn.size(), 18u) << placed.dump();
    // The amount to pay for the serial as a whole, equal to the quote for the same lines and
    // address.
    EXPECT_DOUBLE_EQ(number_of(first_of(placed, {"pay_amount", "real_pay_amount"})), 144.8);
    EXPECT_FALSE(text_of(placed["order_sn"]).empty());

    // Three stores, three orders awaiting payment, newest first, the vouchers and the coupon
    // taken off: store 5 pays 80.80 + 8 - 5 - 10, store 3 35 + 8 - 5, store 2 25 + 8.
    const auto pending = all_orders(buyer_, "1");
    // Checked with ASSERT because the loop reads the first three entries, which are the new ones
    // as the list is newest first.
    ASSERT_EQ(pending.size(), before + 3);
    std::vector<double> amounts;
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(pending[k].pay_sn, pay_sn);
        EXPECT_EQ(pending[k].state, 10);
        amounts.push_back(pending[k].amount);
    }
    // Sorted because the order among the three new orders is not part of what is tested.
    std::sort(amounts.begin(), amounts.end());
    // The coupon comes off store 5's order alone. The three amounts add up to the 144.80 of the
    // serial: 33 + 38 + 73.80.
    EXPECT_EQ(amounts, (std::vector<double>{33, 38, 73.8}));
    // The three bought lines are gone and product 5, which was not in the placed lines, is still
    // there.
    EXPECT_EQ(cart_products(), std::vector<std::string>{"5"});

    // Bought at once, the cart is left alone.
    const auto direct = buy("0", "5|1", "2");
    // A second purchase gets a serial of its own.
    EXPECT_NE(text_of(direct["pay_sn"]), pay_sn);
    EXPECT_EQ(cart_products(), std::vector<std::string>{"5"});
}

TEST_F(CheckoutTest, APlaceIsHeldToItsQuoteAndRefusedWholeOtherwise) {
    const auto cart = fill_cart({{1, 2}, {28, 1}, {3, 1}});
    // One quote serves all the cases and the final place. That the last one succeeds also shows
    // that refused places do not use the quote up.
    const auto quote = read_quote(
        member_ok("member_buy/buy_step1",
                  {{"ifcart", "1"}, {"cart_id", cart.lines}, {"address_id", "1"}}, buyer_));
    const auto before = all_orders(buyer_).size();

    struct Case {
        const char* what;
        // The one form field that the case changes; the others stay as quoted.
        const char* field;
        std::string value;  // "<absent>" leaves the field out
    };
    for (const Case& c : {Case{"another address than quoted", "address_id", "2"},
                          Case{"other lines than quoted", "cart_id", cart.cart_ids[0] + "|1"},
                          Case{"a voucher not offered", "voucher", "3005|5|50"},
                          Case{"a voucher for a store not bought from", "voucher", "3007|7|5"},
                          Case{"a coupon not offered", "rpt", "9001|20"},
                          Case{"not paid online", "pay_name", "offline"},
                          Case{"an empty field left out", "fcode", "<absent>"},
                          Case{"the hash left out", "vat_hash", "<absent>"}}) {
        // Built anew for each case, so that a change made for one does not carry over to the next.
        auto form = place_form("1", cart.lines, "1", quote);
        // The form allows several values under one name, so emplace adds and does not replace.
        // Without the erase, the quoted value would be sent as well.
        form.erase(c.field);
        if (c.value != "<absent>") form.emplace(c.field, c.value);
        const auto envelope = member_call("member_buy/buy_step2", form, buyer_);
        EXPECT_NE(envelope.value("code", 0), 0) << c.what << ": " << envelope.dump();
    }
    EXPECT_EQ(all_orders(buyer_).size(), before);
    // The cart is unchanged too: a refused place neither makes an order nor removes a line.
    EXPECT_EQ(cart_products(), (std::vector<std::string>{"1", "28", "3"}));

    // Without the vouchers and the coupon the place goes through, at the full price.
    auto form = place_form("1", cart.lines, "1", quote);
    // Both fields are sent empty and not left out, since a missing field is refused.
    form.erase("voucher");
    form.erase("rpt");
    form.emplace("voucher", "");
    form.emplace("rpt", "");
    const auto placed = member_ok("member_buy/buy_step2", form, buyer_);
    // 140.80 of goods and 24 of shipping, with nothing taken off.
    EXPECT_DOUBLE_EQ(number_of(first_of(placed, {"pay_amount", "real_pay_amount"})), 164.8);
}

TEST_F(CheckoutTest, TheRefusalControlFailsTheNextPlaceOnlyWithItsMessage) {
    // Set before the quote on purpose: the quote below must still succeed, as the refusal is kept
    // for the next place.
    control("/sandbox/checkout/refuse-next", {{"message", "库存不足 재고 부족"}});
    const auto before = all_orders(buyer_).size();
    const auto quote =
        read_quote(member_ok("member_buy/buy_step1",
                             {{"ifcart", "0"}, {"cart_id", "3|1"}, {"address_id", "1"}}, buyer_));
    const auto refused =
        member_call("member_buy/buy_step2", place_form("0", "3|1", "1", quote), buyer_);
    EXPECT_NE(refused.value("code", 0), 0);
    EXPECT_EQ(refused["data"]["error"], "库存不足 재고 부족");
    EXPECT_EQ(all_orders(buyer_).size(), before);

    // The same quote is placed again and goes through, so the control worked once and the refusal
    // left the quote usable.
    const auto placed =
        member_ok("member_buy/buy_step2", place_form("0", "3|1", "1", quote), buyer_);
    EXPECT_FALSE(text_of(placed["pay_sn"]).empty());
}

TEST_F(CheckoutTest, APaymentCodeIsMadeOnlyForTheMembersSerialAwaitingPayment) {
    // One piece of product 3 bought directly: 25 plus 8 of shipping, the 33 that the code must
    // show.
    const auto pay_sn = text_of(buy("0", "3|1", "1")["pay_sn"]);
    const auto code =
        member_ok("desktop_payment/create", {{"pay_sn", pay_sn}, {"locale", "ko"}}, buyer_);
    const auto qr_content = text_of(code["qr_content"]);
    EXPECT_NE(qr_content.find(pay_sn), std::string::npos) << qr_content;
    EXPECT_DOUBLE_EQ(number_of(code["pay_amount"]), 33);
    // A new code replaces the last.
    const auto again =
        member_ok("desktop_payment/create", {{"pay_sn", pay_sn}, {"locale", "zh-Hans"}}, buyer_);
    EXPECT_NE(text_of(again["qr_content"]), qr_content);

    const auto other = sign_in(kOtherPhone);
    // A serial of the usual 18 digits that this test has not been given, so it is refused for
    // being unknown and not for its length.
    EXPECT_NE(member_call("desktop_payment/create",
                          {{"pay_sn", "299999999999999999"}, {"locale", "ko"}}, buyer_)
                  .value("code", 0),
              0);
    EXPECT_NE(member_call("desktop_payment/create", {{"pay_sn", pay_sn}, {"locale", "ko"}}, other)
                  .value("code", 0),
              0);
    // A serial paid already has nothing left to pay.
    ASSERT_EQ(phone_pays(pay_sn), 200);
    EXPECT_NE(member_call("desktop_payment/create", {{"pay_sn", pay_sn}, {"locale", "ko"}}, buyer_)
                  .value("code", 0),
              0);
}

}  // namespace
}  // namespace sandbox::testing
