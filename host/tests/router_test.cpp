// The command gate: permissions first, then the command's existence, then its arguments, then
// the handler; every call answered exactly once.
#include "shell/router.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/permissions.h"
#include "host_test_support.h"

namespace tamwick {
namespace {

Caller main_window() { return testing::main_window_caller(); }

// Collects every answer a call produces.
struct Answers {
    // Replies may come from several threads at once, so the list is locked for each access made
    // through the methods.
    std::mutex mutex;
    std::vector<CommandResult> results;

    // The returned function holds a pointer to this object, so the object must outlive each copy
    // of the reply that may still be called.
    Reply reply() {
        return [this](CommandResult result) {
            std::lock_guard lock(mutex);
            results.push_back(std::move(result));
        };
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return results.size();
    }
    std::string error_text() {
        std::lock_guard lock(mutex);
        // A wrong number of answers becomes a text such as "<0 answers>", which makes the
        // comparison in the test fail with a readable message instead of reading past the list.
        if (results.size() != 1) return "<" + std::to_string(results.size()) + " answers>";
        const auto* error = std::get_if<Error>(&results[0]);
        return error != nullptr ? error->message : "<not an error>";
    }
};

class RouterTest : public ::testing::Test {
  protected:
    // Registers `name` with a handler that counts its runs and answers `true`.
    void serve(const std::string& name, std::vector<Parameter> args = {}) {
        // What add() answers is dropped here, so serving a name a second time goes unnoticed and
        // leaves the first handler in place.
        router.add(CommandEntry{name, std::move(args), [this](const Json&, const Caller&, Reply r) {
                                    ++runs;
                                    r(Json(true));
                                }});
    }

    Router router{app_capabilities()};
    // Atomic because a handler may run on a thread other than the one that reads the count.
    std::atomic<int> runs{0};
};

TEST_F(RouterTest, RefusesWhatTheCapabilityTableDoesNotGrantEvenWhenServed) {
    struct Case {
        std::string command;
        Caller caller;
    };
    // Each refused caller starts as the main window and differs in one respect: this one in its
    // label, the next in showing remote content from a foreign origin. A refusal can then be
    // traced to that difference.
    Caller other_window = main_window();
    other_window.window_label = "settings";
    Caller remote = main_window();
    remote.local_content = false;
    remote.origin = "https://evil.example";
    // The first rows ask for commands the table does not grant, from the right caller; the later
    // rows ask for granted commands from a wrong one. Both halves of the gate are covered that
    // way.
    const std::vector<Case> cases = {
        {"plugin:updater|check", main_window()},
        {"plugin:updater|download_and_install", main_window()},
        {"plugin:clipboard-manager|read_text", main_window()},
        {"plugin:clipboard-manager|clear", main_window()},
        {"plugin:window|start_dragging", main_window()},
        {"plugin:http|fetch", other_window},
        {"load_auth_session", other_window},
        {"plugin:http|fetch", remote},
        {"save_auth_session", remote},
        {"plugin:opener|open_url", remote},
    };
    // All commands are served before the first dispatch, so a refusal cannot be mistaken for a
    // missing handler. "plugin:http|fetch" stands in two rows, and its second registration is
    // turned down without effect on the test.
    for (const Case& c : cases) serve(c.command);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " from " + c.caller.window_label);
        Answers answers;
        router.dispatch(c.command, Json::object(), c.caller, answers.reply());
        // Looks for the phrase anywhere in the text, so the message may say more around it.
        EXPECT_NE(answers.error_text().find(c.command + " not allowed"), std::string::npos)
            << answers.error_text();
    }
    // An error answer alone would not prove that the handler was left alone; the count does.
    EXPECT_EQ(runs, 0);
}

TEST_F(RouterTest, RunsGrantedAndHostCommandsForTheMainWindow) {
    for (const char* name : {"plugin:http|fetch", "plugin:clipboard-manager|write_text",
                             "load_auth_session", "install_desktop_update"}) {
        serve(name);
        Answers answers;
        router.dispatch(name, Json::object(), main_window(), answers.reply());
        ASSERT_EQ(answers.count(), 1u) << name;
        // std::get throws when the answer is an error, so a refusal fails the test here too.
        EXPECT_EQ(std::get<Json>(answers.results[0]), Json(true)) << name;
    }
    EXPECT_EQ(runs, 4);
}

TEST_F(RouterTest, GrantedCommandsThatNothingServesAnswerAClearError) {
    // Granted (or one of the host's own) but not registered here: the opener's reveal (which
    // nothing serves) and the host's commands of a router that was given no handlers. Each
    // settles at once.
    for (const char* name :
         {"plugin:opener|reveal_item_in_dir", "check_desktop_update", "load_auth_session"}) {
        Answers answers;
        router.dispatch(name, Json::object(), main_window(), answers.reply());
        // Compares the full text, which differs from the gate's "not allowed": the call got past
        // the permissions and failed at the lookup.
        EXPECT_EQ(answers.error_text(), std::string("command ") + name + " not found");
    }
    // Neither granted nor served: the gate refuses before anything is looked up.
    Answers unknown;
    router.dispatch("no_such_command", Json::object(), main_window(), unknown.reply());
    // A result of 0 from rfind with start position 0 means the text begins with the phrase; what
    // follows it is left open.
    EXPECT_EQ(unknown.error_text().rfind("no_such_command not allowed", 0), 0u)
        << unknown.error_text();
}

TEST_F(RouterTest, ChecksArgumentsBeforeTheHandlerRuns) {
    // The last field of each parameter says whether it is required: url is, and the other three
    // may be left out.
    serve("plugin:opener|open_url", {{"url", ArgType::kString, true},
                                     {"with", ArgType::kString, false},
                                     {"rid", ArgType::kInteger, false},
                                     {"flags", ArgType::kArray, false}});
    struct Case {
        Json args;
        std::string expected;  // empty: accepted
    };
    const std::string cmd = "plugin:opener|open_url";
    // Null counts as absent, so it passes for the optional "with" and is reported as missing for
    // url. An undeclared argument such as "extra" is let through. Values are not converted: 1.5
    // and the string "1" are both refused where an integer is due.
    const std::vector<Case> cases = {
        {{{"url", "https://a.example"}}, ""},
        {{{"url", "https://a.example"}, {"with", nullptr}, {"extra", 5}}, ""},
        {{{"url", "https://a.example"}, {"rid", 7}, {"flags", Json::array()}}, ""},
        {Json::object(), cmd + ": missing required argument url"},
        {{{"url", nullptr}}, cmd + ": missing required argument url"},
        {{{"url", 42}}, cmd + ": argument url must be a string"},
        {{{"url", "x"}, {"with", false}}, cmd + ": argument with must be a string"},
        {{{"url", "x"}, {"rid", 1.5}}, cmd + ": argument rid must be an integer"},
        {{{"url", "x"}, {"rid", "1"}}, cmd + ": argument rid must be an integer"},
        {{{"url", "x"}, {"flags", Json::object()}}, cmd + ": argument flags must be an array"},
        {Json::array({"https://a.example"}), cmd + ": arguments must be an object"},
        {Json(nullptr), cmd + ": arguments must be an object"},
        {Json("url"), cmd + ": arguments must be an object"},
    };
    int accepted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        Answers answers;
        // The counter runs on across the rows, so each one is judged by the difference: one more
        // run when accepted, none when refused.
        const int before = runs;
        router.dispatch(cmd, c.args, main_window(), answers.reply());
        ASSERT_EQ(answers.count(), 1u);
        if (c.expected.empty()) {
            EXPECT_TRUE(std::holds_alternative<Json>(answers.results[0]));
            EXPECT_EQ(runs, before + 1);
            ++accepted;
        } else {
            EXPECT_EQ(answers.error_text(), c.expected);
            EXPECT_EQ(runs, before);
        }
    }
    // Makes sure the accepting branch was really taken, for the three rows with an empty expected
    // text.
    EXPECT_EQ(accepted, 3);
}

TEST_F(RouterTest, EveryCallIsAnsweredExactlyOnce) {
    struct Case {
        std::string name;
        Handler handler;
        std::string expected_error;  // empty: the handler's own first answer
    };
    // The first answer wins: a second one, or an exception thrown after it, changes nothing.
    // Before any answer, an exception supplies its own text, a thrown value that is no exception
    // gives a general message with the command's name, and a reply let go unused is answered on
    // the handler's behalf.
    const std::vector<Case> cases = {
        {"answers twice",
         [](const Json&, const Caller&, Reply r) {
             r(Json(1));
             r(Json(2));
         },
         ""},
        {"throws after answering",
         [](const Json&, const Caller&, Reply r) {
             r(Json(1));
             throw std::runtime_error("late");
         },
         ""},
        {"throws",
         [](const Json&, const Caller&, Reply) { throw std::runtime_error("store locked"); },
         "store locked"},
        {"throws a non-exception", [](const Json&, const Caller&, Reply) { throw 7; },
         "load_auth_session failed"},
        {"drops its reply", [](const Json&, const Caller&, Reply) {},
         "load_auth_session ended without an answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new router for each case, because all of them register the same name and a second
        // registration would be refused.
        Router fresh(app_capabilities());
        // An empty status means success, hence the check for false. The name has to be one the
        // table grants, or the gate would answer before the handler ran.
        ASSERT_FALSE(fresh.add(CommandEntry{"load_auth_session", {}, c.handler}));
        Answers answers;
        fresh.dispatch("load_auth_session", Json::object(), main_window(), answers.reply());
        // Stops the test before results[0] is read when there is no answer, and catches a second
        // one as well.
        ASSERT_EQ(answers.count(), 1u);
        if (c.expected_error.empty()) {
            EXPECT_EQ(std::get<Json>(answers.results[0]), Json(1));
        } else {
            EXPECT_EQ(answers.error_text(), c.expected_error);
        }
    }
}

TEST_F(RouterTest, AnswersFromOtherThreadsRaceToOneAnswer) {
    std::vector<std::thread> threads;
    std::mutex threads_mutex;
    router.add(CommandEntry{"check_desktop_update", {}, [&](const Json&, const Caller&, Reply r) {
                                // Held while the threads are being added, so the vector is not
                                // changed from two sides if the handler runs elsewhere.
                                std::lock_guard lock(threads_mutex);
                                // Each thread gets its own copy of the reply and may call it after
                                // the handler has returned, so returning alone must not count as
                                // having dropped the reply.
                                for (int i = 0; i < 4; ++i)
                                    threads.emplace_back([r, i] { r(Json(i)); });
                            }});
    Answers answers;
    router.dispatch("check_desktop_update", Json::object(), main_window(), answers.reply());
    // Joined before the count is read: by then all four have tried to answer. It also keeps the
    // threads from using the local answers object after the test ends. Which of the four values
    // won is left open, as it depends on timing.
    for (auto& t : threads) t.join();
    threads.clear();
    EXPECT_EQ(answers.count(), 1u);
}

TEST_F(RouterTest, RegisteringANameTwiceIsRefusedAndTheFirstHandlerStays) {
    EXPECT_FALSE(router.registration_error());
    EXPECT_FALSE(router.add(CommandEntry{
        "clear_auth_session", {}, [](const Json&, const Caller&, Reply r) { r(Json(1)); }}));
    // Here a status that holds a value is the error, the reverse of the successful call above.
    const Status refused = router.add(CommandEntry{
        "clear_auth_session", {}, [](const Json&, const Caller&, Reply r) { r(Json(2)); }});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, "command clear_auth_session is registered twice");
    // The router also keeps the refusal, so code that ignores the result of add() can still ask
    // for it afterwards.
    EXPECT_EQ(router.registration_error(), refused);
    Answers answers;
    router.dispatch("clear_auth_session", Json::object(), main_window(), answers.reply());
    ASSERT_EQ(answers.count(), 1u);
    // The value 1 comes from the first handler; a 2 would mean the refused entry had replaced it.
    EXPECT_EQ(std::get<Json>(answers.results[0]), Json(1));
}

TEST(RouterTableTest, ACustomTableGatesByItsOwnRules) {
    CapabilityTable table;
    // The entry grants "ping" to the window "viewer" and, with local_only false, to remote content
    // too. It is the opposite of the application's table, so the gate has to follow the table it
    // was given.
    table.capabilities.push_back(Capability{"remote-ok", {"viewer"}, false, {"ping"}});
    Router router(table);
    router.add(
        CommandEntry{"ping", {}, [](const Json&, const Caller&, Reply r) { r(Json("pong")); }});
    Answers remote_viewer, main_local;
    // The final false marks the content as remote, which the application's own table would refuse.
    router.dispatch("ping", Json::object(), Caller{2, "viewer", "https://x.example", false},
                    remote_viewer.reply());
    router.dispatch("ping", Json::object(), main_window(), main_local.reply());
    ASSERT_EQ(remote_viewer.count(), 1u);
    EXPECT_EQ(std::get<Json>(remote_viewer.results[0]), Json("pong"));
    // Being the main window with local content earns nothing by itself: the table does not name
    // that window, so the call is refused.
    EXPECT_EQ(main_local.error_text().rfind("ping not allowed", 0), 0u) << main_local.error_text();
}

}  // namespace
}  // namespace tamwick
