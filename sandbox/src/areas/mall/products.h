// The mall's goods and the record forms the service answers them in: the same product may come
// with its id and numbers as numbers or as text, its price under items_price_raw, items_price or
// promotion_price (as a number, as text with thousands commas, or as a display text beside a raw
// one), its cover under items_image_url or items_thumb, and the detail's photos as a list or as
// one text of comma-separated URLs. Names are one text, "中文|한국어" or one language only.
// The cart (and what is bought from it) reads products through this header.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/paging.h"

namespace sandbox::mall {

struct Product {
    std::int64_t id = 0;
    std::int64_t category_id = 0;
    std::int64_t store_id = 0;
    std::string store_name;
    std::string name;
    std::string jingle;  // a short line; empty for some products
    std::string body;    // the description, with markup
    std::string mobile_body;
    std::int64_t price = 0;         // fen
    std::int64_t market_price = 0;  // fen; 0 when the product has none
    std::int64_t stock = 0;
    std::vector<int> photos;  // numbers of the seeded photos (photo_path)
};

struct ProductQuery {
    std::optional<std::int64_t> category_id;
    std::optional<std::string> keyword;
    PageRequest page{1, 24};
};

struct ProductPage {
    std::vector<Product> products;
    std::int64_t total = 0;
};

// Newest first; the keyword is looked for in the product's and the store's names.
ProductPage find_products(Db& db, const ProductQuery& query);
std::optional<Product> find_product(Db& db, std::int64_t id);

// The product as one entry of items_list.
nlohmann::json list_record(const Product& product, const std::string& origin);
// The whole items_detail answer: items_info, store_info and items_image.
nlohmann::json detail_answer(const Product& product, const std::string& origin);

// Yuan as a JSON number, "1280.5"-like: whole yuan without a fraction.
nlohmann::json yuan_number(std::int64_t fen);
// Yuan as text with thousands commas and two fraction digits, "1,280.50".
std::string yuan_text(std::int64_t fen);

// A photo's large and small files under /sandbox/files/, and their URLs.
std::string photo_path(int number);
std::string thumbnail_path(int number);
std::string photo_url(const std::string& origin, int number);
std::string thumbnail_url(const std::string& origin, int number);

}  // namespace sandbox::mall
