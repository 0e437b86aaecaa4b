/*
 * Reads products joined with their stores and turns them into JSON whose field names and value
 * types vary with the product's id. Both finders select the same columns, which product_from_row
 * reads by position. list_record builds the record for lists, and detail_answer starts from that
 * same record, so a product keeps its form in both answers. Money stays in whole fen until one of
 * the text or number helpers renders it.
 */
#include "areas/mall/products.h"

#include "areas/auth/members.h"

namespace sandbox::mall {

namespace {

using nlohmann::json;

// The column order is a contract with product_from_row, which reads by index: s.name is 3 and
// p.name is 4. These are macros so that the literals join with the filter and ORDER BY into one
// SQL text. The inner join leaves out a product whose store has no row.
#define PRODUCT_COLUMNS                                                                        \
    "SELECT p.id, p.category_id, p.store_id, s.name, p.name, p.jingle, p.body, p.mobile_body," \
    " p.price, p.market_price, p.stock, p.photos"                                              \
    " FROM mall_products p JOIN mall_stores s ON s.id = p.store_id"

// ?1 category, ?2 keyword, each NULL when not asked for.
#define PRODUCT_FILTER                                        \
    " WHERE (?1 IS NULL OR p.category_id = ?1)"               \
    " AND (?2 IS NULL OR instr(lower(p.name), lower(?2)) > 0" \
    "  OR instr(lower(s.name), lower(?2)) > 0)"

// Needs a row that step() has already reached, selected with PRODUCT_COLUMNS.
Product product_from_row(const Statement& row) {
    Product product;
    product.id = row.int64(0);
    product.category_id = row.int64(1);
    product.store_id = row.int64(2);
    product.store_name = row.text(3);
    product.name = row.text(4);
    product.jingle = row.text(5);
    product.body = row.text(6);
    product.mobile_body = row.text(7);
    product.price = row.int64(8);
    product.market_price = row.int64(9);
    product.stock = row.int64(10);
    // With exceptions off, malformed JSON gives a discarded value that is not an array, so the
    // product just ends up without photos.
    const auto photos = json::parse(row.text(11), nullptr, false);
    if (photos.is_array()) {
        for (const auto& number : photos) {
            if (number.is_number_integer()) product.photos.push_back(number.get<int>());
        }
    }
    return product;
}

// Which of the four record forms a product is answered in.
int form_of(const Product& product) { return static_cast<int>(product.id % 4); }

json id_value(std::int64_t id, bool as_text) {
    return as_text ? json(std::to_string(id)) : json(id);
}

// Fen as plain text with two fraction digits and no commas, "12800.50".
std::string raw_text(std::int64_t fen) {
    // Both digits are written separately to keep the leading zero: 1205 fen gives 12, then '0' and
    // '5', so "12.05". Needs fen >= 0, since a negative remainder would not map to digits.
    const auto cents = fen % 100;
    return std::to_string(fen / 100) + "." + static_cast<char>('0' + cents / 10) +
           static_cast<char>('0' + cents % 10);
}

// The detail's photos: a list of URLs, one text of them joined by ",", or such a text with an
// empty entry after the cover.
json image_field(const Product& product, const std::string& origin) {
    // The shape follows id % 3 while the record form follows id % 4, so their combinations repeat
    // every 12 ids. Without photos the answer is an empty list or an empty text.
    std::vector<std::string> urls;
    for (const int number : product.photos) urls.push_back(photo_url(origin, number));
    if (product.id % 3 == 0) return urls;
    std::string text;
    for (std::size_t k = 0; k < urls.size(); ++k) {
        // The doubled comma comes only before the second URL: product 5 with photos a, b, c gives
        // "a,,b,c", and product 4 gives "a,b,c". A single photo gets no comma at all.
        if (k > 0) text += product.id % 3 == 2 && k == 1 ? ",," : ",";
        text += urls[k];
    }
    return text;
}

}  // namespace

json list_record(const Product& product, const std::string& origin) {
    // Guards each photos[0] below, which must not be read on an empty list.
    const bool has_photo = !product.photos.empty();
    // A market_price of 0 means none; all forms but 1 then leave the field out.
    const bool has_market = product.market_price > 0;
    json record;
    switch (form_of(product)) {
        case 0:
            // A raw price beside the one meant for display.
            record = {{"items_id", product.id},
                      {"items_name", product.name},
                      {"gc_id", product.category_id},
                      {"store_id", product.store_id},
                      {"store_name", product.store_name},
                      {"items_price_raw", yuan_number(product.price)},
                      {"items_price", yuan_text(product.price)},
                      {"items_storage", product.stock}};
            if (has_photo) record["items_image_url"] = photo_url(origin, product.photos[0]);
            if (has_market) record["items_marketprice_raw"] = yuan_number(product.market_price);
            break;
        case 1:
            // Everything as text, the prices with commas; only a thumbnail; a market price of
            // "0.00" for a product that has none.
            record = {{"items_id", std::to_string(product.id)},
                      {"items_name", product.name},
                      {"gc_id", std::to_string(product.category_id)},
                      {"store_id", std::to_string(product.store_id)},
                      {"store_name", product.store_name},
                      {"items_price", yuan_text(product.price)},
                      {"items_marketprice", yuan_text(product.market_price)},
                      {"items_storage", std::to_string(product.stock)}};
            if (has_photo) record["items_thumb"] = thumbnail_url(origin, product.photos[0]);
            break;
        case 2:
            // On promotion: the price is under promotion_price, with an empty raw price and no
            // items_price.
            record = {{"items_id", product.id},
                      {"items_name", product.name},
                      {"gc_id", product.category_id},
                      {"store_id", product.store_id},
                      {"store_name", product.store_name},
                      {"items_price_raw", ""},
                      {"promotion_price", yuan_number(product.price)},
                      {"items_storage", product.stock}};
            if (has_photo) {
                record["items_image_url"] = photo_url(origin, product.photos[0]);
                record["items_thumb"] = thumbnail_url(origin, product.photos[0]);
            }
            if (has_market) record["items_marketprice"] = yuan_number(product.market_price);
            break;
        default:
            // A raw price as text, the display price as a number.
            record = {{"items_id", std::to_string(product.id)},
                      {"items_name", product.name},
                      {"gc_id", product.category_id},
                      {"store_id", product.store_id},
                      {"store_name", product.store_name},
                      {"items_price_raw", raw_text(product.price)},
                      {"items_price", yuan_number(product.price)},
                      {"items_storage", std::to_string(product.stock)}};
            if (has_photo) record["items_image_url"] = photo_url(origin, product.photos[0]);
            if (has_market) record["items_marketprice_raw"] = yuan_text(product.market_price);
            break;
    }
    // Form 1 goes without the jingle in lists; detail_answer adds it again for every form.
    if (!product.jingle.empty() && form_of(product) != 1) record["items_jingle"] = product.jingle;
    return record;
}

// Both statements share one filter, so the total agrees with the rows being paged. A page past the
// end has no products but still carries the total.
ProductPage find_products(Db& db, const ProductQuery& query) {
    ProductPage page;
    auto count = db.prepare(
        "SELECT count(*) FROM mall_products p JOIN mall_stores s ON s.id = "
        "p.store_id" PRODUCT_FILTER,
        query.category_id, query.keyword);
    if (count.step()) page.total = count.int64(0);
    // The id breaks ties between equal added_at values; without it, rows could repeat or go
    // missing from one page to the next. ?1 and ?2 belong to the filter, so the limit and offset
    // must be bound third and fourth.
    auto rows = db.prepare(PRODUCT_COLUMNS PRODUCT_FILTER
                           " ORDER BY p.added_at DESC, p.id DESC LIMIT ?3 OFFSET ?4",
                           query.category_id, query.keyword, query.page.size, query.page.offset());
    while (rows.step()) page.products.push_back(product_from_row(rows));
    return page;
}

std::optional<Product> find_product(Db& db, std::int64_t id) {
    auto row = db.prepare(PRODUCT_COLUMNS " WHERE p.id = ?", id);
    if (!row.step()) return std::nullopt;
    return product_from_row(row);
}

json detail_answer(const Product& product, const std::string& origin) {
    json info = list_record(product, origin);
    info["items_body"] = product.body;
    if (!product.mobile_body.empty()) info["mobile_body"] = product.mobile_body;
    if (!product.jingle.empty()) info["items_jingle"] = product.jingle;
    // Two of the forms leave the store's name to store_info; in another, items_info still has
    // the name the store had when the product was listed, and store_info the current one.
    const bool as_text = form_of(product) == 1;
    // Forms 1 and 3 lose the name here. An id with id % 8 == 7 also has id % 4 == 3, so a product
    // answered without store_info, such as 15, is in form 3 and its answer holds no store name,
    // only the store_id.
    if (form_of(product) % 2 == 1) info.erase("store_name");
    if (form_of(product) == 2) info["store_name"] = product.store_name + "（原店名）";
    json answer = {{"items_info", info}, {"items_image", image_field(product, origin)}};
    // Every eighth product comes without store_info: the client then knows no store for it.
    if (product.id % 8 != 7) {
        answer["store_info"] = {{"store_id", id_value(product.store_id, as_text)},
                                {"store_name", product.store_name}};
    }
    return answer;
}

// Whole yuan become a JSON integer and the rest a double: 3500 fen gives 35, 1980 gives 19.8.
json yuan_number(std::int64_t fen) {
    if (fen % 100 == 0) return fen / 100;
    return static_cast<double>(fen) / 100.0;
}

std::string yuan_text(std::int64_t fen) {
    const std::string digits = std::to_string(fen / 100);
    std::string whole;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        // A comma goes in where the digits left are a multiple of three, but never in front of the
        // first. For 129900 fen the digits are "1299": at k = 1 three are left, which gives
        // "1,299" and in the end "1,299.00".
        if (k > 0 && (digits.size() - k) % 3 == 0) whole.push_back(',');
        whole.push_back(digits[k]);
    }
    const auto cents = fen % 100;
    return whole + "." + static_cast<char>('0' + cents / 10) + static_cast<char>('0' + cents % 10);
}

// The seed stores the image files under these same paths, so a change here leaves files already
// stored under the old names out of reach of the URLs below.
std::string photo_path(int number) { return "mall/photo-" + std::to_string(number) + ".png"; }
std::string thumbnail_path(int number) {
    return "mall/photo-" + std::to_string(number) + "-small.png";
}
std::string photo_url(const std::string& origin, int number) {
    return public_url(origin, "/sandbox/files/" + photo_path(number));
}
std::string thumbnail_url(const std::string& origin, int number) {
    return public_url(origin, "/sandbox/files/" + thumbnail_path(number));
}

}  // namespace sandbox::mall
