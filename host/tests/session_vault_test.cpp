// The session vault commands, through the router, against a real Secret Service (a private bus
// with its own gnome-keyring) and against a recording store where the store must stay untouched.
#include "commands/session_vault.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/permissions.h"
#include "host_test_support.h"
#include "platform/credential_store.h"
#include "private_secret_service.h"
#include "shell/gobject_ptr.h"
#include "shell/router.h"

namespace tamwick {
namespace {

const char* const kVaultCommands[] = {"load_auth_session", "save_auth_session",
                                      "clear_auth_session"};

Router vault_router(CredentialStore& store) {
    CapabilityTable table;
    table.host_commands = {std::begin(kVaultCommands), std::end(kVaultCommands)};
    table.host_command_windows = {"main"};
    Router router(table);
    register_session_vault(router, store);
    return router;
}

using testing::main_window_caller;

// "null", "json: <value>" or "error: <text>", so that a failed check shows the whole answer.
std::string describe(const CommandResult& result) {
    if (const auto* json = std::get_if<Json>(&result)) {
        return json->is_null() ? "null" : "json: " + json->dump();
    }
    if (const auto* error = std::get_if<Error>(&result)) return "error: " + error->message;
    return "bytes";
}

// Calls dispatched together and their answers. The vault answers once the store has, on the
// main loop, so waiting turns the loop; a call answered twice fails the test.
class Answers {
  public:
    explicit Answers(const Router& router) : router_(router) {}

    // Dispatches a call; answers its index.
    std::size_t dispatch(const std::string& command, Json args = Json::object()) {
        const std::size_t index = answers_.size();
        answers_.emplace_back();
        router_.dispatch(command, args, main_window_caller(), [this, index](CommandResult result) {
            if (answers_[index]) ADD_FAILURE() << "call " << index << " answered twice";
            answers_[index] = describe(result);
            events.push_back("answer " + std::to_string(index));
        });
        return index;
    }

    bool answered(std::size_t index) const { return answers_[index].has_value(); }

    // Turns the main loop until every call has answered; their answers in call order.
    std::vector<std::string> wait() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!all_answered() && std::chrono::steady_clock::now() < deadline) {
            g_main_context_iteration(nullptr, FALSE);
        }
        std::vector<std::string> texts;
        for (const auto& answer : answers_) texts.push_back(answer.value_or("no answer"));
        return texts;
    }

    // What happened, in order: "answer <index>" and whatever the test adds.
    std::vector<std::string> events;

  private:
    bool all_answered() const {
        for (const auto& answer : answers_) {
            if (!answer) return false;
        }
        return true;
    }

    const Router& router_;
    std::vector<std::optional<std::string>> answers_;
};

// Calls one command and answers what it replied.
std::string call(const Router& router, const std::string& command, Json args = Json::object()) {
    Answers answers(router);
    answers.dispatch(command, std::move(args));
    return answers.wait().front();
}

std::string saved(const std::string& text) { return "json: " + Json(text).dump(); }

// Runs a shell command and answers its standard output.
std::string run(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

constexpr const char* kSecretToolQuery = " service com.tamwick.desktop account v1-auth-session";

// One private Secret Service per test process, started by the first test that needs it: GIO
// keeps its session bus connection for the life of the process, so a later bus could not
// replace the first. (ctest runs each test in a process of its own anyway.)
class KeyringEnvironment : public ::testing::Environment {
  public:
    const std::optional<std::string>& ensure_started() {
        if (!attempted_) {
            attempted_ = true;
            failure_ = service_.start(/*with_keyring=*/true);
        }
        return failure_;
    }
    void TearDown() override { service_.stop(); }

  private:
    testing::PrivateSecretService service_;
    bool attempted_ = false;
    std::optional<std::string> failure_;
};

KeyringEnvironment* const keyring_environment =
    static_cast<KeyringEnvironment*>(::testing::AddGlobalTestEnvironment(new KeyringEnvironment));

class VaultOnKeyring : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const auto& failure = keyring_environment->ensure_started()) {
            GTEST_FAIL() << "cannot start a private gnome-keyring Secret Service: " << *failure;
        }
        store_ = make_system_credential_store();
        router_.emplace(vault_router(*store_));
        // Every test starts from an empty vault, whatever an earlier one left.
        ASSERT_EQ(call("clear_auth_session"), "null");
    }

    std::string call(const std::string& command, Json args = Json::object()) {
        return ::tamwick::call(*router_, command, std::move(args));
    }
    std::string save(const std::string& text) {
        return call("save_auth_session", {{"sessionJson", text}});
    }

    std::unique_ptr<CredentialStore> store_;
    std::optional<Router> router_;
};

TEST_F(VaultOnKeyring, LoadOnAFreshKeyringAnswersNull) {
    EXPECT_EQ(call("load_auth_session"), "null");
}

TEST_F(VaultOnKeyring, SaveThenLoadGivesTheTextBackByteForByte) {
    const std::string texts[] = {
        "{\"token\":\"t-1\",\"userId\":7}",
        "  {\"token\":\"t-2\",\"nickname\":\"张伟\"}\n\t",
        "{\"nickname\":\"김민준\",\"city\":\"延吉\"}  ",
        "\u3000{\"token\":\"with an ideographic space\"}\u00a0",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(save(text), "null");
        EXPECT_EQ(call("load_auth_session"), saved(text));
    }
    // Other Secret Service clients find the same item by its two attributes.
    EXPECT_EQ(run(std::string("secret-tool lookup") + kSecretToolQuery), texts[3]);
}

TEST_F(VaultOnKeyring, SavingTwiceLeavesOneEntryWithTheSecondText) {
    ASSERT_EQ(save("{\"token\":\"first\"}"), "null");
    ASSERT_EQ(save("{\"token\":\"second\"}"), "null");
    EXPECT_EQ(call("load_auth_session"), saved("{\"token\":\"second\"}"));

    const std::string listing =
        run(std::string("secret-tool search --all") + kSecretToolQuery + " 2>/dev/null");
    size_t items = 0;
    for (size_t at = listing.find("\n[/"); at != std::string::npos;
         at = listing.find("\n[/", at + 1)) {
        ++items;
    }
    if (listing.rfind("[/", 0) == 0) ++items;
    EXPECT_EQ(items, 1u) << listing;
    EXPECT_NE(listing.find("label = Tamwick session"), std::string::npos) << listing;
}

TEST_F(VaultOnKeyring, ClearEmptiesTheVaultAndSucceedsTwice) {
    ASSERT_EQ(save("{\"token\":\"t\"}"), "null");
    EXPECT_EQ(call("clear_auth_session"), "null");
    EXPECT_EQ(call("load_auth_session"), "null");
    EXPECT_EQ(call("clear_auth_session"), "null");
    EXPECT_EQ(call("load_auth_session"), "null");
}

TEST_F(VaultOnKeyring, CallsMadeTogetherTakeEffectInTheOrderTheyWereMade) {
    Answers cleared(*router_);
    cleared.dispatch("save_auth_session", {{"sessionJson", "{\"token\":\"A\"}"}});
    cleared.dispatch("clear_auth_session");
    cleared.dispatch("load_auth_session");
    EXPECT_EQ(cleared.wait(), (std::vector<std::string>{"null", "null", "null"}));
    EXPECT_EQ(cleared.events, (std::vector<std::string>{"answer 0", "answer 1", "answer 2"}));
    EXPECT_EQ(run(std::string("secret-tool lookup") + kSecretToolQuery), "");

    Answers replaced(*router_);
    replaced.dispatch("save_auth_session", {{"sessionJson", "{\"token\":\"A\"}"}});
    replaced.dispatch("save_auth_session", {{"sessionJson", "{\"token\":\"B\"}"}});
    replaced.dispatch("load_auth_session");
    EXPECT_EQ(replaced.wait(),
              (std::vector<std::string>{"null", "null", saved("{\"token\":\"B\"}")}));
    EXPECT_EQ(replaced.events, (std::vector<std::string>{"answer 0", "answer 1", "answer 2"}));
}

// While the Secret Service works (or waits for the person to unlock the keyring) the main loop
// goes on: a source added after the call runs before the call is answered.
TEST_F(VaultOnKeyring, TheMainLoopRunsWhileACallIsPending) {
    for (const char* command : {"save_auth_session", "load_auth_session", "clear_auth_session"}) {
        SCOPED_TRACE(command);
        Answers answers(*router_);
        const Json args = std::string(command) == "save_auth_session"
                              ? Json{{"sessionJson", "{\"token\":\"t\"}"}}
                              : Json::object();
        const std::size_t call = answers.dispatch(command, args);
        EXPECT_FALSE(answers.answered(call)) << "answered before the main loop turned";
        g_idle_add_full(
            G_PRIORITY_HIGH,
            [](gpointer data) {
                static_cast<Answers*>(data)->events.push_back("main loop");
                return G_SOURCE_REMOVE;
            },
            &answers, nullptr);
        EXPECT_EQ(answers.wait().front().rfind("error", 0), std::string::npos);
        EXPECT_EQ(answers.events, (std::vector<std::string>{"main loop", "answer 0"}));
    }
}

// The application ends (its store goes) right after a sign-in: the save, and the call queued
// behind it, still complete, each with its one answer.
TEST_F(VaultOnKeyring, CallsInFlightWhenTheAppEndsAreCompleted) {
    auto store = make_system_credential_store();
    Router router = vault_router(*store);
    Answers answers(router);
    answers.dispatch("save_auth_session", {{"sessionJson", "{\"token\":\"last\"}"}});
    answers.dispatch("load_auth_session");
    ASSERT_FALSE(answers.answered(0));
    store.reset();
    EXPECT_TRUE(answers.answered(0));
    EXPECT_TRUE(answers.answered(1));
    EXPECT_EQ(answers.wait(), (std::vector<std::string>{"null", saved("{\"token\":\"last\"}")}));
    EXPECT_EQ(run(std::string("secret-tool lookup") + kSecretToolQuery), "{\"token\":\"last\"}");
}

TEST_F(VaultOnKeyring, BlankSaveIsRefusedAndTheEarlierEntryStays) {
    const std::string earlier = "{\"token\":\"keep\"}";
    ASSERT_EQ(save(earlier), "null");
    for (const std::string blank : {"", "   ", "\t\r\n ", "\u3000\u00a0"}) {
        SCOPED_TRACE("[" + blank + "]");
        EXPECT_EQ(save(blank), "error: empty auth session");
        EXPECT_EQ(call("load_auth_session"), saved(earlier));
    }
}

TEST_F(VaultOnKeyring, ASecretThatIsNotUtf8IsAnErrorNotATextOrNull) {
    // Written by another client straight into the vault's item.
    SecretSchema schema{};
    schema.name = "org.freedesktop.Secret.Generic";
    schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    GValuePtr<SecretValue, secret_value_unref> bytes(
        secret_value_new("{\"token\":\"\xff\xfe\"}", -1, "text/plain"));
    GErrorPtr error;
    const gboolean stored = secret_password_store_binary_sync(
        &schema, SECRET_COLLECTION_DEFAULT, "foreign", bytes.get(), nullptr, out(error), "service",
        kSessionVaultService, "account", kSessionVaultAccount, nullptr);
    ASSERT_TRUE(stored) << (error ? error->message : "");

    EXPECT_EQ(call("load_auth_session"), "error: the stored secret is not valid UTF-8 text");
    // Clearing still works, so that the interface can recover from it.
    EXPECT_EQ(call("clear_auth_session"), "null");
    EXPECT_EQ(call("load_auth_session"), "null");
}

// With no Secret Service the commands answer an error text, and nothing crashes. Each case
// runs in a fresh process of its own (a death test re-executes the binary): this process may
// already be bound to the keyring's bus.
struct MissingService {
    const char* name;
    bool bus_without_keyring;
    const char* message;  // the part of GIO's own text that must come through
};

void PrintTo(const MissingService& service, std::ostream* out) { *out << service.name; }

class VaultWithoutService : public ::testing::TestWithParam<MissingService> {};

// Runs the three commands with no Secret Service; exits 0 when each answered an error text.
[[noreturn]] void run_without_service(bool bus_without_keyring) {
    testing::PrivateSecretService service;
    auto failure =
        bus_without_keyring ? service.start(/*with_keyring=*/false) : service.start_without_bus();
    if (failure) {
        std::fprintf(stderr, "cannot set up: %s\n", failure->c_str());
        std::_Exit(2);
    }
    auto store = make_system_credential_store();
    Router router = vault_router(*store);
    bool all_errors = true;
    for (const std::string& answer :
         {call(router, "load_auth_session"),
          call(router, "save_auth_session", {{"sessionJson", "{\"token\":\"t\"}"}}),
          call(router, "clear_auth_session")}) {
        const bool is_error = answer.rfind("error: ", 0) == 0;
        std::fprintf(stderr, "%s answer: %s\n", is_error ? "expected" : "UNEXPECTED",
                     answer.c_str());
        all_errors = all_errors && is_error;
    }
    service.stop();
    std::_Exit(all_errors ? 0 : 1);
}

TEST_P(VaultWithoutService, EveryCommandAnswersTheStoresErrorText) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_without_service(GetParam().bus_without_keyring), ::testing::ExitedWithCode(0),
                std::string("expected answer: error: ") + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    NoSecretService, VaultWithoutService,
    ::testing::Values(MissingService{"NoBusAtAll", false, "Could not connect"},
                      MissingService{"BusWithoutKeyring", true,
                                     "The name org.freedesktop.secrets was not provided"}),
    [](const auto& info) { return std::string(info.param.name); });

// A store that records what was asked of it and answers as told: at once, or, when `hold` is
// set, only when the test releases the oldest answer.
class RecordingStore final : public CredentialStore {
  public:
    std::vector<std::string> calls;
    std::optional<std::string> failure;  // every operation fails with this text when set
    LoadResult stored = NoEntry{};
    bool hold = false;

    void load(const CredentialEntry& entry, LoadDone done) override {
        calls.push_back("load " + entry.service + " " + entry.account);
        LoadResult result = failure ? LoadResult(Error{*failure}) : stored;
        answer([done = std::move(done), result] { done(result); });
    }
    void save(const CredentialEntry& entry, const std::string& secret, Done done) override {
        calls.push_back("save " + entry.service + " " + entry.account + " [" + secret + "]");
        answer([this, done = std::move(done)] { done(status()); });
    }
    void remove(const CredentialEntry& entry, Done done) override {
        calls.push_back("remove " + entry.service + " " + entry.account);
        answer([this, done = std::move(done)] { done(status()); });
    }

    // Gives the oldest held answer.
    void release() {
        ASSERT_FALSE(held_.empty()) << "no store call is waiting";
        auto next = std::move(held_.front());
        held_.pop_front();
        next();
    }
    std::size_t waiting() const { return held_.size(); }

  private:
    Status status() const { return failure ? Status(Error{*failure}) : std::nullopt; }
    void answer(std::function<void()> give) {
        if (hold) {
            held_.push_back(std::move(give));
        } else {
            give();
        }
    }
    std::deque<std::function<void()>> held_;
};

TEST(SessionVaultCommands, BadSaveCallsAreRefusedWithoutTouchingTheStore) {
    struct Case {
        Json args;
        std::string answer;
    };
    const Case cases[] = {
        {Json::object(), "error: save_auth_session: missing required argument sessionJson"},
        {{{"sessionJson", 42}}, "error: save_auth_session: argument sessionJson must be a string"},
        {{{"sessionJson", nullptr}},
         "error: save_auth_session: missing required argument sessionJson"},
        {{{"sessionJson", "  \n "}}, "error: empty auth session"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        RecordingStore store;
        Router router = vault_router(store);
        EXPECT_EQ(call(router, "save_auth_session", c.args), c.answer);
        EXPECT_TRUE(store.calls.empty());
    }
}

TEST(SessionVaultCommands, UseTheVaultEntryAndPassTheTextThroughUntouched) {
    RecordingStore store;
    store.stored = std::string(" {\"token\":\"t\"} ");
    Router router = vault_router(store);

    EXPECT_EQ(call(router, "save_auth_session", {{"sessionJson", " {\"token\":\"t\"} "}}), "null");
    EXPECT_EQ(call(router, "load_auth_session"), saved(" {\"token\":\"t\"} "));
    EXPECT_EQ(call(router, "clear_auth_session"), "null");
    EXPECT_EQ(store.calls, (std::vector<std::string>{
                               "save com.tamwick.desktop v1-auth-session [ {\"token\":\"t\"} ]",
                               "load com.tamwick.desktop v1-auth-session",
                               "remove com.tamwick.desktop v1-auth-session",
                           }));
}

// The store sees one call at a time, in call order, and every call is answered once, in
// order, the refused ones included.
TEST(SessionVaultCommands, RunOneAtATimeInCallOrder) {
    RecordingStore store;
    store.hold = true;
    Router router = vault_router(store);
    Answers answers(router);
    answers.dispatch("save_auth_session", {{"sessionJson", "{\"token\":\"A\"}"}});
    answers.dispatch("clear_auth_session");
    answers.dispatch("save_auth_session", {{"sessionJson", " "}});
    answers.dispatch("load_auth_session");

    EXPECT_EQ(store.calls, std::vector<std::string>{
                               "save com.tamwick.desktop v1-auth-session [{\"token\":\"A\"}]"});
    EXPECT_TRUE(answers.events.empty());
    store.release();
    EXPECT_EQ(store.calls.size(), 2u);
    EXPECT_EQ(store.calls.back(), "remove com.tamwick.desktop v1-auth-session");
    EXPECT_EQ(answers.events, std::vector<std::string>{"answer 0"});
    store.release();
    // The blank save is refused without the store; the load goes on behind it.
    EXPECT_EQ(store.calls.back(), "load com.tamwick.desktop v1-auth-session");
    EXPECT_EQ(answers.events, (std::vector<std::string>{"answer 0", "answer 1", "answer 2"}));
    EXPECT_EQ(store.waiting(), 1u);
    store.release();
    EXPECT_EQ(answers.wait(),
              (std::vector<std::string>{"null", "null", "error: empty auth session", "null"}));
    EXPECT_EQ(answers.events,
              (std::vector<std::string>{"answer 0", "answer 1", "answer 2", "answer 3"}));
    EXPECT_EQ(store.calls.size(), 3u);
}

TEST(SessionVaultCommands, StoreFailuresAnswerTheStoresOwnText) {
    RecordingStore store;
    store.failure = "Cannot create an item in a locked collection";
    Router router = vault_router(store);
    for (const std::string& answer : {call(router, "load_auth_session"),
                                      call(router, "save_auth_session", {{"sessionJson", "{}"}}),
                                      call(router, "clear_auth_session")}) {
        EXPECT_EQ(answer, "error: Cannot create an item in a locked collection");
    }
}

}  // namespace
}  // namespace tamwick
