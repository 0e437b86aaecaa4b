// The members' counters, and the favourites of kFavoritesMember: listings 12 and 15 and mall
// products 12 and 15 (the same ids, told apart only by their kind), a listing and a product of
// their own, and liked posts 3, 4 and 5, one of each record form of the liked list.
#include <ctime>

#include "areas/mall/favorites.h"
#include "areas/profile/profile_area.h"

namespace sandbox::profile {

namespace {

struct SeedWallet {
    std::int64_t member_id;
    std::int64_t points, friends;
};

constexpr SeedWallet kWallets[] = {
    {10001, 120, 4}, {10002, 0, 0},  {10003, 3400, 15},
    {10004, 5, 1},   {10005, 60, 2}, {10006, 1050, 1024},
};

constexpr std::int64_t kListings[] = {12, 15, 40};
constexpr std::int64_t kProducts[] = {12, 15, 7};
constexpr std::int64_t kLikedPosts[] = {3, 4, 5};

}  // namespace

void seed_profile(Db& db) {
    for (const auto& wallet : kWallets) {
        db.prepare("INSERT INTO profile_wallets (member_id, points, friends) VALUES (?, ?, ?)",
                   wallet.member_id, wallet.points, wallet.friends)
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
