// The members' wallets, and the favourites of kFavoritesMember: listings 12 and 15 and mall
// products 12 and 15 (the same ids, told apart only by their kind), a listing and a product of
// their own, and liked posts 3, 4 and 5, one of each record form of the liked list.
#include <ctime>

#include "areas/mall/favorites.h"
#include "areas/profile/profile_area.h"

namespace sandbox::profile {

namespace {

struct SeedWallet {
    std::int64_t member_id;
    std::int64_t balance;  // fen
    std::int64_t points, vouchers, friends;
};

constexpr SeedWallet kWallets[] = {
    {10001, 8850, 120, 2, 4}, {10002, 0, 0, 0, 0},     {10003, 120000, 3400, 1, 15},
    {10004, 99, 5, 0, 1},     {10005, 2500, 60, 0, 2}, {10006, 1234560, 1050, 3, 1024},
};

constexpr std::int64_t kListings[] = {12, 15, 40};
constexpr std::int64_t kProducts[] = {12, 15, 7};
constexpr std::int64_t kLikedPosts[] = {3, 4, 5};

}  // namespace

void seed_profile(Db& db) {
    for (const auto& wallet : kWallets) {
        db.prepare(
              "INSERT INTO profile_wallets (member_id, balance, points, vouchers, friends)"
              " VALUES (?, ?, ?, ?, ?)",
              wallet.member_id, wallet.balance, wallet.points, wallet.vouchers, wallet.friends)
            .run();
    }
    // Kept one after another in the last days: the lists' newest-first order is fixed.
    std::int64_t at = static_cast<std::int64_t>(std::time(nullptr)) - 86400 * 3;
    for (const auto id : kListings) {
        db.prepare(
              "INSERT INTO market_favorites (listing_id, member_id, created_at) VALUES (?, ?, ?)",
              id, kFavoritesMember, at += 600)
            .run();
    }
    for (const auto id : kProducts) mall::add_favorite(db, kFavoritesMember, id, at += 600);
    for (const auto id : kLikedPosts) {
        db.prepare("INSERT INTO community_likes (post_id, member_id, created_at) VALUES (?, ?, ?)",
                   id, kFavoritesMember, at += 600)
            .run();
    }
}

}  // namespace sandbox::profile
