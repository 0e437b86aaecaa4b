/*
 * Reads market listings from the database and turns them into the JSON forms the service answers
 * with. The page query and the single lookup select the same columns and share one row converter.
 * The remainder of a listing's id divided by 3 then picks its form; record, pictures, videos and
 * counters all follow that remainder, so a listing keeps one style in list and detail. Both
 * answers start from a common base record and place pictures, videos and counters around it in
 * their own way. Members' new listings are inserted here too, with their pictures stored in the
 * format the converter reads.
 */
#include "areas/market/listings.h"

#include "areas/auth/members.h"
#include "core/envelope.h"

namespace sandbox::market {

namespace {

using nlohmann::json;

// The order of these columns is a contract with listing_from_row, which reads them by index. The
// seller's name is the member's truename if not empty, else the username, else the seller_name
// kept on the listing; the LEFT JOIN keeps listings whose seller has no members row. Favourites
// are the stored outside count plus the current rows of market_favorites, so adding or removing
// one shows at the next read. The alias c is there for LIST_FILTER's keyword search.
#define LISTING_COLUMNS                                                                           \
    "SELECT l.id, l.category_id, l.lang, l.title, l.body, l.place, l.seller_id,"                  \
    " coalesce(nullif(m.truename, ''), m.username, l.seller_name), l.price, l.status,"            \
    " l.pictures, l.video, l.views,"                                                              \
    " l.outside_favorites + (SELECT count(*) FROM market_favorites f WHERE f.listing_id = l.id)," \
    " l.added_at, l.sorted_at"                                                                    \
    " FROM market_listings l JOIN market_categories c ON c.id = l.category_id"                    \
    " LEFT JOIN members m ON m.id = l.seller_id"

// ?1 the viewer (0: a visitor), ?2 category, ?3 content language, ?4 keyword, each NULL when not
// asked for; ?5 1 to list completed trades too. Listings in both languages suit either.
#define LIST_FILTER                                                         \
    " WHERE (?2 IS NULL OR l.category_id = ?2)"                             \
    " AND (?3 IS NULL OR l.lang = ?3 OR l.lang = 'both')"                   \
    " AND (?4 IS NULL OR instr(lower(l.title), lower(?4)) > 0"              \
    "  OR instr(lower(l.body), lower(?4)) > 0 OR instr(l.place, ?4) > 0"    \
    "  OR instr(c.name_zh, ?4) > 0 OR instr(c.name_ko, ?4) > 0)"            \
    " AND (?5 = 1 OR l.status <> 'completed')"                              \
    " AND NOT EXISTS (SELECT 1 FROM market_blocks b WHERE b.member_id = ?1" \
    "  AND b.seller_id = l.seller_id)"

// Indexes 0 to 15 follow LISTING_COLUMNS; a column added in the middle there shifts every later
// index here.
Listing listing_from_row(const Statement& row) {
    Listing listing;
    listing.id = row.int64(0);
    listing.category_id = row.int64(1);
    listing.lang = row.text(2);
    listing.title = row.text(3);
    listing.body = row.text(4);
    listing.place = row.text(5);
    listing.seller_id = row.int64(6);
    listing.seller = row.text(7);
    listing.price = row.int64(8);
    listing.status = row.text(9);
    // With exceptions turned off, text that is not valid JSON gives a discarded value, which is no
    // array, so the listing simply has no pictures instead of failing the whole page.
    const auto pictures = json::parse(row.text(10), nullptr, false);
    // A seeded picture is known by its number; a member's upload by its path.
    if (pictures.is_array()) {
        for (const auto& picture : pictures) {
            if (picture.is_number_integer()) {
                const int number = picture.get<int>();
                listing.pictures.push_back({picture_path(number), thumbnail_path(number)});
            } else if (picture.is_string()) {
                const auto path = picture.get<std::string>();
                // An upload has no separate small file, so the same path serves as its thumbnail.
                listing.pictures.push_back({path, path});
            }
        }
    }
    listing.video = row.text(11);
    listing.views = row.int64(12);
    listing.favorites = row.int64(13);
    listing.added_at = row.int64(14);
    listing.sorted_at = row.int64(15);
    return listing;
}

// Stored paths are relative to /sandbox/files/, so the prefix is added only here.
std::string file_url(const std::string& origin, const std::string& path) {
    return public_url(origin, "/sandbox/files/" + path);
}

// Yuan as a JSON number: whole yuan without a fraction.
json price_number(std::int64_t fen) {
    // 128000 fen gives the integer 1280, while 128050 gives 1280.5; without this branch whole
    // amounts would become floating-point values and be written as 1280.0.
    if (fen % 100 == 0) return fen / 100;
    return static_cast<double>(fen) / 100.0;
}

// Yuan as text with thousands commas, "12,800" or (with_fraction) "12,800.00".
std::string price_text(std::int64_t fen, bool with_fraction) {
    // Expects zero or more fen, since the grouping counts characters and the cents are turned into
    // digits one by one. For 1280000 fen the digits are "12800"; a comma goes in where the number
    // of digits left is a multiple of 3, here before k = 2, giving "12,800".
    const std::string digits = std::to_string(fen / 100);
    std::string whole;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % 3 == 0) whole.push_back(',');
        whole.push_back(digits[k]);
    }
    const auto cents = fen % 100;
    // Leaving out the fraction applies to whole yuan only: 1280050 fen is "12,800.50" in both
    // modes, so no fen are lost.
    if (!with_fraction && cents == 0) return whole;
    return whole + "." + static_cast<char>('0' + cents / 10) + static_cast<char>('0' + cents % 10);
}

// The first sentence or so of the body, for the list's short description.
std::string jingle_of(const std::string& body) {
    constexpr int kCharacters = 40;
    std::size_t end = 0;
    // Counts characters, not bytes: each round takes a lead byte and then its UTF-8 continuation
    // bytes (10xxxxxx), so a three-byte Chinese character counts once and the cut never falls
    // inside one. A body of 40 characters or fewer comes back whole, without the ellipsis.
    for (int count = 0; end < body.size() && count < kCharacters; ++count) {
        ++end;
        while (end < body.size() && (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80) ++end;
    }
    return end >= body.size() ? body : body.substr(0, end) + "…";
}

// Every form has its own way of naming the sizes of a picture; some give only two.
json picture_entries(const Listing& listing, const std::string& origin) {
    json entries = json::array();
    for (std::size_t k = 0; k < listing.pictures.size(); ++k) {
        const auto big = file_url(origin, listing.pictures[k].path);
        const auto small = file_url(origin, listing.pictures[k].thumbnail);
        // The id picks the family of names and the position k varies it within a listing. Listing
        // 4 (4 % 3 = 1) sends three sizes for its first picture and only _mid and _small for its
        // second; listing 5 alternates between the level names and the bimg names.
        switch (listing.id % 3) {
            case 0:
                entries.push_back(big);
                break;
            case 1:
                if (k % 2 == 1) {
                    entries.push_back({{"_mid", big}, {"_small", small}});
                } else {
                    entries.push_back({{"_big", big}, {"_mid", big}, {"_small", small}});
                }
                break;
            default:
                if (k % 2 == 0) {
                    entries.push_back({{"levelD", big}, {"levelC", big}, {"levelB", small}});
                } else {
                    entries.push_back({{"bimg", big}, {"mimg", big}, {"simg", small}});
                }
                break;
        }
    }
    return entries;
}

json video_entries(const Listing& listing, const std::string& origin) {
    json entries = json::array();
    if (listing.video.empty()) return entries;
    const auto url = file_url(origin, listing.video);
    switch (listing.id % 3) {
        case 0:
            entries.push_back({{"url", url}, {"type", "video/webm"}});
            break;
        case 1:
            entries.push_back(url);
            break;
        default:
            // Here the id leaves remainder 2, and id / 16 chooses the field's name: listing 2
            // gives 0 and uses video_url, listing 17 gives 1 and uses src.
            entries.push_back({{(listing.id / 16) % 2 ? "src" : "video_url", url}});
            break;
    }
    return entries;
}

// The record without its pictures, videos and counters, which list and detail place apart.
json base_record(const Listing& listing, const std::string& origin) {
    json record;
    // Each form must set member_id and exactly one seller name field, because detail_answer builds
    // store_info from them. Remainder 0 sends ids and times mostly as numbers, 1 sends them as
    // text, and 2 mixes the two.
    switch (listing.id % 3) {
        case 0:
            record = {{"items_id", listing.id},
                      {"items_commonid", std::to_string(500000 + listing.id)},
                      {"items_name", listing.title},
                      {"items_price", price_number(listing.price)},
                      {"personal_region_text", listing.place},
                      {"sort_time", listing.sorted_at},
                      {"items_addtime", listing.added_at},
                      {"personal_trade_status", listing.status},
                      {"gc_id", listing.category_id},
                      {"items_jingle", jingle_of(listing.body)},
                      {"nickname", listing.seller},
                      {"member_id", listing.seller_id}};
            if (!listing.pictures.empty()) {
                // The cover, which is also the head of image_list.
                record["items_image_url"] = file_url(origin, listing.pictures[0].path);
            }
            break;
        case 1:
            // Numbers as text, the price with commas and fen; a sort time only once the seller
            // refreshed the listing; no short text.
            record = {{"items_id", std::to_string(listing.id)},
                      {"items_commonid", std::to_string(500000 + listing.id)},
                      {"items_name", listing.title},
                      {"items_price", price_text(listing.price, true)},
                      {"personal_region_text", listing.place},
                      {"items_addtime", std::to_string(listing.added_at)},
                      {"personal_trade_status", listing.status},
                      {"gc_id", std::to_string(listing.category_id)},
                      {"items_body", listing.body},
                      {"member_truename", listing.seller},
                      {"member_id", std::to_string(listing.seller_id)}};
            if (listing.sorted_at != listing.added_at) {
                record["sort_time"] = std::to_string(listing.sorted_at);
            }
            if (!listing.pictures.empty()) {
                record["items_thumb"] = file_url(origin, listing.pictures[0].thumbnail);
            }
            break;
        default:
            // No cover field: the client takes the first picture of image_list.
            record = {{"items_id", listing.id},
                      {"items_commonid", ""},
                      {"items_name", listing.title},
                      {"items_price", price_text(listing.price, false)},
                      {"personal_region_text", listing.place},
                      {"sort_time", std::to_string(listing.sorted_at)},
                      {"personal_trade_status", listing.status},
                      {"gc_id", listing.category_id},
                      {"items_jingle", jingle_of(listing.body)},
                      {"items_body", listing.body},
                      {listing.id % 2 ? "store_name" : "member_name", listing.seller},
                      {"member_id", listing.seller_id}};
            break;
    }
    return record;
}

// Counters are text in the form whose other numbers are text, so a record stays consistent.
json count_value(const Listing& listing, std::int64_t count) {
    if (listing.id % 3 == 1) return std::to_string(count);
    return count;
}

}  // namespace

ListPage find_listings(Db& db, const ListQuery& query, std::int64_t viewer) {
    ListPage page;
    const int include_completed = query.include_completed ? 1 : 0;
    // Uses the same filter and the same first five values as the page query below, so the total
    // counts exactly the listings the pages run through. The category join is needed because the
    // filter searches the category names.
    auto count = db.prepare(
        "SELECT count(*) FROM market_listings l"
        " JOIN market_categories c ON c.id = l.category_id" LIST_FILTER,
        viewer, query.category_id, query.content_lang, query.keyword, include_completed);
    if (count.step()) page.total = count.int64(0);

    // The SQL compares this number with 1 and 2, so it depends on the order of the Sort enum. For
    // kLatest (0) both CASE expressions are NULL in every row, and the order falls through to
    // sorted_at.
    const int sort = static_cast<int>(query.sort);
    // The id settles equal prices and times, so that pages never overlap.
    auto rows = db.prepare(LISTING_COLUMNS LIST_FILTER
                           " ORDER BY CASE ?6 WHEN 1 THEN l.price END ASC,"
                           " CASE ?6 WHEN 2 THEN l.price END DESC,"
                           " l.sorted_at DESC, l.id DESC LIMIT ?7 OFFSET ?8",
                           viewer, query.category_id, query.content_lang, query.keyword,
                           include_completed, sort, query.page.size, query.page.offset());
    while (rows.step()) page.listings.push_back(listing_from_row(rows));
    return page;
}

// LIST_FILTER is not applied: a completed listing, or one from a seller the viewer blocked, is
// still found by its id. The favourites rely on this lookup to check and show what a member keeps.
std::optional<Listing> find_listing(Db& db, std::int64_t id) {
    auto row = db.prepare(LISTING_COLUMNS " WHERE l.id = ?", id);
    if (!row.step()) return std::nullopt;
    return listing_from_row(row);
}

json list_record(const Listing& listing, const std::string& origin) {
    json record = base_record(listing, origin);
    record["image_list"] = picture_entries(listing, origin);
    if (!listing.video.empty()) record["video_sources"] = video_entries(listing, origin);
    record["favorite_count"] = count_value(listing, listing.favorites);
    record["click_count"] = count_value(listing, listing.views);
    return record;
}

json detail_answer(const Listing& listing, const std::string& origin) {
    json info = base_record(listing, origin);
    // Set for every form, because the form with remainder 0 carries only the short jingle in its
    // base record.
    info["items_body"] = listing.body;
    info["items_click"] = count_value(listing, listing.views);

    // Copied from the record rather than from the listing, so the id keeps the type, number or
    // text, that items_info uses.
    json store{{"member_id", info["member_id"]}};
    // Only the one name the listing's form uses is present; contains keeps the lookup from adding
    // the others to info as null.
    for (const char* name : {"nickname", "member_truename", "store_name", "member_name"}) {
        if (info.contains(name)) store[name] = info[name];
    }
    json answer{{"items_info", info},
                {"image_list", picture_entries(listing, origin)},
                {"store_info", store},
                {"favorite_count", count_value(listing, listing.favorites)}};
    if (!listing.video.empty()) {
        // One form keeps its videos inside items_info, the others at the top.
        if (listing.id % 3 == 2) {
            // The answer already holds its own copy of info, so the videos have to be added to
            // that copy; a change to info at this point would not reach the answer.
            answer["items_info"]["video_sources"] = video_entries(listing, origin);
        } else {
            answer["video_sources"] = video_entries(listing, origin);
        }
    }
    return answer;
}

std::int64_t add_member_listing(Db& db, const NewMemberListing& l) {
    // Columns not named here take the schema's defaults: status 'available', no video, zero views
    // and outside favourites. Both times get the same value, so a listing whose id leaves
    // remainder 1 shows no sort_time until sorted_at changes. The pictures are written as a JSON
    // list of paths, which listing_from_row reads through its string branch.
    db.prepare(
          "INSERT INTO market_listings (category_id, lang, title, body, place, seller_id, price,"
          " pictures, added_at, sorted_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          l.category_id, l.lang, l.title, l.body, l.place, l.seller_id, l.price,
          json_text(json(l.pictures)), l.now_s, l.now_s)
        .run();
    // Has to be read right after the insert, before another insert on this connection replaces it.
    return db.last_insert_id();
}

// Number 7 gives "market/photo-7.png", relative like an upload's path, so file_url treats both
// alike.
std::string picture_path(int number) { return "market/photo-" + std::to_string(number) + ".png"; }
std::string thumbnail_path(int number) {
    return "market/photo-" + std::to_string(number) + "-small.png";
}

}  // namespace sandbox::market
