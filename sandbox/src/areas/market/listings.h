// Reading the market's listings and answering them in the record forms the service uses: the
// same listing may come with its numbers as numbers or as text, its price with thousands
// commas, its pictures as plain URLs or as records of sizes under three families of names, and
// its seller's name under one of four fields.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/db.h"
#include "core/paging.h"

namespace sandbox::market {

// A picture of a listing: its large and small files, paths under /sandbox/files/.
struct Picture {
    std::string path, thumbnail;
};

struct Listing {
    std::int64_t id = 0;
    std::int64_t category_id = 0;
    std::string lang;  // zh, ko or both
    std::string title, body, place;
    std::int64_t seller_id = 0;
    std::string seller;
    std::int64_t price = 0;  // fen
    std::string status;
    std::vector<Picture> pictures;
    std::string video;  // a path under /sandbox/files/ or empty
    std::int64_t views = 0, favorites = 0;
    std::int64_t added_at = 0, sorted_at = 0;  // Unix seconds
};

enum class Sort { kLatest, kPriceAsc, kPriceDesc };

struct ListQuery {
    std::optional<std::int64_t> category_id;
    std::optional<std::string> keyword;
    std::optional<std::string> content_lang;  // "zh" or "ko"
    bool include_completed = true;
    Sort sort = Sort::kLatest;
    PageRequest page{1, 30};
};

struct ListPage {
    std::vector<Listing> listings;
    std::int64_t total = 0;
};

// The listings a viewer (0 for a visitor) may see: never those of a seller they blocked.
ListPage find_listings(Db& db, const ListQuery& query, std::int64_t viewer_id);
std::optional<Listing> find_listing(Db& db, std::int64_t id);

// The listing as one entry of items_list.
nlohmann::json list_record(const Listing& listing, const std::string& origin);
// The whole items_detail answer: items_info, image_list, store_info, favorite_count and, for
// some listings, video_sources at the top.
nlohmann::json detail_answer(const Listing& listing, const std::string& origin);

// A listing that a member publishes: available at once, newest in the lists.
struct NewMemberListing {
    std::int64_t category_id = 0;
    std::string lang;  // zh, ko or both
    std::string title, body, place;
    std::int64_t seller_id = 0;
    std::int64_t price = 0;             // fen
    std::vector<std::string> pictures;  // paths under /sandbox/files/, each its own thumbnail
    std::int64_t now_s = 0;
};
// Adds the listing; answers its id.
std::int64_t add_member_listing(Db& db, const NewMemberListing& listing);

// A seeded picture's large and small files, as the seed stores them.
std::string picture_path(int number);
std::string thumbnail_path(int number);

}  // namespace sandbox::market
