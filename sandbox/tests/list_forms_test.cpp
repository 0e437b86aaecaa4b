// The two forms of a list: keyed by id only where a client reading ascending keys keeps the order.
#include "core/list_forms.h"

#include <gtest/gtest.h>

#include "core/paging.h"

namespace sandbox {
namespace {

using nlohmann::json;

// Checks, without a server, how lists are shaped and paged. keyed_when_ascending turns an array of
// records into an object keyed by id, or leaves it an array when that would lose the order or a
// record. read_page turns query texts into a page request, and page_count and ok_page_of work out
// the totals a client pages by.
TEST(ListFormsTest, ListsAreKeyedByIdOnlyWhenTheIdsAscend) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> ids;
        bool keyed;
    };
    // 3, 10, 200 ascend as numbers though not as texts, where "10" sorts before "3", so ids must
    // be compared as numbers. Two records with id 3 would share one key and one would be lost.
    for (const auto& c : {Case{"one record", {7}, true}, Case{"ascending", {3, 10, 200}, true},
                          Case{"newest first", {200, 10, 3}, false},
                          Case{"a repeated id", {3, 3}, false}, Case{"none", {}, false}}) {
        json records = json::array();
        for (const auto id : c.ids) records.push_back({{"id", id}});
        const auto sent = keyed_when_ascending(records, c.ids);
        EXPECT_EQ(sent.is_object(), c.keyed) << c.what << ": " << sent.dump();
        if (c.keyed) {
            for (const auto id : c.ids) EXPECT_EQ(sent[std::to_string(id)]["id"], id) << c.what;
        } else {
            EXPECT_EQ(sent, records) << c.what;
        }
    }
}

TEST(ListFormsTest, PagesAreReadWithTheListsNamesAndCut) {
    const PagingRule rule{.default_size = 30, .page_name = "page", .size_name = "page_size"};
    struct Case {
        std::map<std::string, std::string> query;
        std::int64_t page, size, offset;
        std::string error;
    };
    // Page 3 of size 10 skips (3 - 1) * 10 = 20 records. A size of 500 is cut to 100, while page 0
    // is refused instead of being moved to 1. The zeros in the error rows are not compared.
    for (const auto& c :
         {Case{{}, 1, 30, 0, ""}, Case{{{"page", "3"}, {"page_size", "10"}}, 3, 10, 20, ""},
          Case{{{"page_size", "500"}}, 1, 100, 0, ""},
          Case{{{"page", "0"}}, 0, 0, 0, "invalid page: 0"},
          Case{{{"page_size", "x"}}, 0, 0, 0, "invalid page_size: x"}}) {
        Params params;
        for (const auto& [name, value] : c.query) params.set(name, value);
        PageRequest page;
        const auto error = read_page(params, rule, page);
        EXPECT_EQ(error.value_or(""), c.error);
        if (c.error.empty()) {
            EXPECT_EQ(page.page, c.page);
            EXPECT_EQ(page.size, c.size);
            EXPECT_EQ(page.offset(), c.offset);
        }
    }
    EXPECT_EQ(page_count(0, 30), 0);
    EXPECT_EQ(page_count(30, 30), 1);
    // The count rounds up: the 31st record needs a second page.
    EXPECT_EQ(page_count(31, 30), 2);
    // Page 2 of 30 reaches past record 31, so nothing follows; page 1 ends at record 30 and leaves
    // one.
    const auto last = ok_page_of(json::object(), PageRequest{2, 30}, 31);
    EXPECT_EQ(last.hasmore, false);
    EXPECT_EQ(last.page_total, 2);
    EXPECT_EQ(ok_page_of(json::object(), PageRequest{1, 30}, 31).hasmore, true);
}

}  // namespace
}  // namespace sandbox
