// The bridge in a real web view: a page on our scheme calls commands through the injected
// bridge object, answers come back as script values (bytes as ArrayBuffers), failures as the
// command's text, and links that would open a new window go to the opener instead. Only our
// top frame gets the bridge; oversized and overdeep calls are refused without harm. The test
// starts its own X server (Xvfb) and stops it when the process ends.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/permissions.h"
#include "host_test_support.h"
#include "platform/clipboard.h"
#include "plugins/opener/opener_plugin.h"
#include "private_display.h"
#include "shell/gobject_ptr.h"
#include "shell/router.h"
#include "shell/webkit/bridge.h"

namespace tamwick {
namespace {

// Turns the main loop until `done` holds or the time is up.
bool spin_until(const std::function<bool()>& done,
                std::chrono::seconds limit = std::chrono::seconds(20)) {
    // A steady clock, so a change of the system time can neither cut the wait short nor stretch
    // it.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Does not block when no event is pending, otherwise the deadline would go unchecked in a
        // quiet loop. The short sleep keeps the wait from using a whole processor.
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

using testing::RecordingOpener;

// Each link is one case for the click handling. The first three open a new window by their target,
// the third with a child element as the thing clicked. The ctrl and shift links have no target and
// rely on the key held. The rest must be left alone, for instance because the page has already
// handled the click or the scheme is not one the opener takes.
constexpr const char kPage[] = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>bridge</title></head><body>
<a id="blank" href="https://example.com/a" target="_blank">a</a>
<a id="mail" href="mailto:help@example.com" target="_blank">mail</a>
<a id="nested" href="tel:+8613800000000" target="_blank"><span id="inner">tel</span></a>
<a id="ctrl" href="https://example.com/ctrl">ctrl</a>
<a id="shift" href="http://example.com/shift">shift</a>
<a id="meta" href="https://example.com/meta" target="_blank">meta</a>
<a id="alt" href="https://example.com/alt" target="_blank">alt</a>
<a id="middle" href="https://example.com/middle" target="_blank">middle</a>
<a id="other" href="ftp://example.com/file" target="_blank">ftp</a>
<a id="handled" href="https://example.com/handled" target="_blank">handled</a>
<a id="plain" href="#section">plain</a>
<a id="noaddress" target="_blank">none</a>
<script>
  document.getElementById('handled').addEventListener('click', (e) => e.preventDefault());
</script>
</body></html>)HTML";

// Gives each test a fresh router, web context and view in an offscreen window, with the bridge
// installed. The handlers are short, but they go by command names from the application's
// capability table, so calls pass the same checks as in the application. A test loads a page, runs
// script in it, and compares the text that comes back.
class BridgeWebViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The failure ends only SetUp. The test body is then skipped, but TearDown still runs with
        // the members half set.
        if (auto failure = testing::ensure_private_display()) {
            GTEST_FAIL() << "cannot start a private X server: " << *failure;
        }

        register_opener_plugin(router, opener, app_opener_scope());
        // Sends back what the host saw: the arguments after decoding, and the origin and view id
        // that the host worked out itself rather than took from the page.
        router.add(
            CommandEntry{"load_auth_session", {}, [](const Json& args, const Caller& c, Reply r) {
                             r(Json{{"echo", args}, {"origin", c.origin}, {"view", c.webview_id}});
                         }});
        // Declares a required string, so a call without it is refused before the handler runs,
        // while a correct call gets the handler's own error.
        router.add(
            CommandEntry{"save_auth_session",
                         {{"sessionJson", ArgType::kString, true}},
                         [](const Json&, const Caller&, Reply r) { r(Error{"store locked"}); }});
        // Answers from another thread, as the worker-pool commands do.
        router.add(
            CommandEntry{"check_desktop_update", {}, [this](const Json&, const Caller&, Reply r) {
                             // The reply is copied into the thread because it has to outlive this
                             // handler, which returns before the answer is given. The thread is
                             // kept so that TearDown can join it.
                             workers.emplace_back([r] { r(Json{{"version", "1.0.2"}}); });
                         }});
        // Throws without replying, so the host itself has to turn the exception into the page's
        // answer.
        router.add(CommandEntry{"clear_auth_session", {}, [](const Json&, const Caller&, Reply) {
                                    throw std::runtime_error("vault exploded");
                                }});
        // Tells what bytes arrived where: the size and a checksum of the one byte value.
        router.add(CommandEntry{"plugin:http|fetch",
                                {{"clientConfig", ArgType::kObject, true}},
                                [this](const Json& args, const Caller& c, Reply r) {
                                    // Counted before any check, so a test can tell whether a
                                    // refused call got this far.
                                    ++byte_calls;
                                    const Json& data = args["clientConfig"]["data"];
                                    // Names the type that did arrive, so a tag left undecoded
                                    // shows up in the page as "no bytes: object".
                                    if (!data.is_binary()) {
                                        r(Error{std::string("no bytes: ") + data.type_name()});
                                        return;
                                    }
                                    std::uint64_t sum = 0;
                                    // Wraps at 64 bits, which the page's checksum copies with a
                                    // mask. Bytes 1 and 2 give 1, then 1 * 31 + 2 = 33. The sum
                                    // travels as text because a script number is exact only up to
                                    // 53 bits.
                                    for (auto b : data.get_binary()) sum = sum * 31 + b;
                                    r(Json{{"size", data.get_binary().size()},
                                           {"sum", std::to_string(sum)},
                                           {"origin", c.origin},
                                           {"echo", Json::binary(Bytes{0, 1, 0xff})}});
                                }});
        router.add(CommandEntry{"plugin:http|fetch_read_body",
                                {{"rid", ArgType::kInteger, true}},
                                [](const Json&, const Caller&, Reply r) {
                                    r(Bytes{0x68, 0x69, 0x01, 0x00});
                                }});

        // An ephemeral context keeps its data in memory, so nothing carries over from one test to
        // the next.
        context.reset(webkit_web_context_new_ephemeral());
        webkit_web_context_register_uri_scheme(
            context.get(), "tamwick",
            [](WebKitURISchemeRequest* request, gpointer) {
                // The stream reads straight from the static page text, so it needs no function to
                // free it. One is taken off the size to leave out the terminating zero.
                GObjectPtr<GInputStream> stream(
                    g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, nullptr));
                // The request is not looked at, so any path on the scheme, frame.html included,
                // gets this same page.
                webkit_uri_scheme_request_finish(request, stream.get(), sizeof kPage - 1,
                                                 "text/html");
            },
            nullptr, nullptr);
        // The context can be set only while the view is constructed, hence g_object_new with the
        // property.
        view = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), nullptr));
        // Gives the view a realized parent without a visible window. The container takes over the
        // view's floating reference, so the raw view pointer is good until the window is
        // destroyed.
        window = gtk_offscreen_window_new();
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        gtk_widget_show_all(window);
        // Has to come before the first load, since injected scripts run as a document is loaded.
        // The 42 is the view id that the answers below repeat.
        install_bridge(view, 42, router, kMainWindowLabel, kTestLimits);
    }

    // The real size cap is well over 100 MB; the page here proves the refusal at a smaller one.
    static constexpr BridgeLimits kTestLimits{std::size_t{4} << 20, 64};

    // The window goes first and takes the view with it, before the context is let go. The threads
    // must be joined, because destroying a running std::thread ends the process. The window is
    // null when SetUp failed early.
    void TearDown() override {
        if (window != nullptr) gtk_widget_destroy(window);
        context.reset();
        for (auto& worker : workers) worker.join();
    }

    void load_own_page() {
        load([&] { webkit_web_view_load_uri(view, "tamwick://localhost/index.html"); });
    }

    // Loads a page; a page that does not load fails the test at once rather than letting every
    // later script wait out its time.
    void load(const std::function<void()>& start) {
        bool finished = false;
        // Connected before the load starts, so that its end cannot be missed.
        const gulong id =
            g_signal_connect(view, "load-changed",
                             G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                                 if (event == WEBKIT_LOAD_FINISHED)
                                     *static_cast<bool*>(done) = true;
                             }),
                             &finished);
        start();
        ASSERT_TRUE(spin_until([&] { return finished; })) << "the page did not load";
        g_signal_handler_disconnect(view, id);
    }

    // Runs the body of an async function in the page (or in the named script world) and
    // answers its result as text.
    std::string run(const std::string& body, const char* world = nullptr) {
        struct Outcome {
            bool done = false;
            std::string text;
        } outcome;
        // The text becomes the body of an async function, so it may use await and return, and the
        // callback runs once its promise settles. A null world means the page's own.
        webkit_web_view_call_async_javascript_function(
            view, body.c_str(), -1, nullptr, world, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* result_of = static_cast<Outcome*>(data);
                GErrorPtr error;
                GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
                    WEBKIT_WEB_VIEW(source), result, out(error)));
                // A script that throws or rejects gives no value but an error. It is turned into
                // text, so that the comparison in the test shows what went wrong.
                if (!value) {
                    result_of->text =
                        std::string("script failed: ") + (error ? error->message : "?");
                } else {
                    // Plain string conversion: an object would come out as [object Object], which
                    // is why the scripts return JSON text or joined strings.
                    GCharPtr text(jsc_value_to_string(value.get()));
                    result_of->text = text ? text.get() : "";
                }
                result_of->done = true;
            },
            &outcome);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and works only in void
        // functions.
        EXPECT_TRUE(spin_until([&] { return outcome.done; })) << "no result for: " << body;
        return outcome.text;
    }

    // Built on the application's own capability table, so the "not allowed" refusals below come
    // from the real rules.
    Router router{app_capabilities()};
    int byte_calls = 0;
    // Shared with the opener plugin, so the test can read which addresses reached it.
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::vector<std::thread> workers;
    GObjectPtr<WebKitWebContext> context;
    WebKitWebView* view = nullptr;
    GtkWidget* window = nullptr;
};

TEST_F(BridgeWebViewTest, OurPageGetsAFrozenBridgeAndItsAnswers) {
    // A failed assertion inside a helper returns only from that helper; this wrapper makes it end
    // the test as well.
    ASSERT_NO_FATAL_FAILURE(load_own_page());

    // The script tries to overwrite both globals first and reads them back afterwards. Outside
    // strict mode such writes are ignored without an error, so only the values that remain show
    // that they had no effect.
    EXPECT_EQ(run(R"JS(
        const d = Object.getOwnPropertyDescriptor(window, '__TAMWICK_BRIDGE__');
        window.__TAMWICK_BRIDGE__ = null;
        window.__TAMWICK_HOST__ = false;
        return JSON.stringify([window.__TAMWICK_HOST__, d.writable, d.configurable,
                               Object.isFrozen(window.__TAMWICK_BRIDGE__),
                               typeof window.__TAMWICK_BRIDGE__.invoke]);)JS"),
              R"([true,false,false,true,"function"])");

    // JSON in and out; keys whose value is undefined are left out; the caller is our page.
    EXPECT_EQ(Json::parse(run(R"JS(
        const r = await window.__TAMWICK_BRIDGE__.invoke('load_auth_session', {a: [1, '市场'], u: undefined, f() {}});
        return JSON.stringify(r);)JS")),
              Json::parse(R"({"echo":{"a":[1,"市场"]},"origin":"tamwick://localhost","view":42})"));
    // Leaving the arguments out gives an empty object, not null. Both sides are parsed before
    // comparing, so the order of the keys does not matter.
    EXPECT_EQ(
        Json::parse(run(
            "return JSON.stringify(await window.__TAMWICK_BRIDGE__.invoke('load_auth_session'));")),
        Json::parse(R"({"echo":{},"origin":"tamwick://localhost","view":42})"));

    // An answer from a worker thread reaches the page through the main loop.
    EXPECT_EQ(run("return JSON.stringify(await "
                  "window.__TAMWICK_BRIDGE__.invoke('check_desktop_update'));"),
              R"({"version":"1.0.2"})");

    // Bytes arrive as an ArrayBuffer, never as a list of numbers.
    EXPECT_EQ(run(R"JS(
        const r = await window.__TAMWICK_BRIDGE__.invoke('plugin:http|fetch_read_body', {rid: 1});
        return (r instanceof ArrayBuffer) + ':' + Array.from(new Uint8Array(r)).join(',');)JS"),
              "true:104,105,1,0");
}

TEST_F(BridgeWebViewTest, FailuresRejectWithThePlainText) {
    ASSERT_NO_FATAL_FAILURE(load_own_page());
    // The text carries the type of what was thrown, so an Error object with the same message would
    // not pass for a plain string, and a call that wrongly succeeds reads "resolved".
    const auto rejection = [&](const std::string& call) {
        return run("try { await window.__TAMWICK_BRIDGE__.invoke(" + call +
                   "); return 'resolved'; } catch (e) { return typeof e + ':' + e; }");
    };
    EXPECT_EQ(rejection("'save_auth_session', {sessionJson: '{}'}"), "string:store locked");
    // Refused by the declared arguments; had the handler run, the text would be "store locked".
    EXPECT_EQ(rejection("'save_auth_session', {}"),
              "string:save_auth_session: missing required argument sessionJson");
    // Null is not treated like missing arguments: it travels as sent and is refused by the host.
    EXPECT_EQ(rejection("'save_auth_session', null"),
              "string:save_auth_session: arguments must be an object");
    EXPECT_EQ(rejection("'plugin:opener|reveal_item_in_dir', {path: '/'}"),
              "string:command plugin:opener|reveal_item_in_dir not found");
    // The command itself is allowed here, and its scope then rejects the address.
    EXPECT_EQ(rejection("'plugin:opener|open_url', {url: 'file:///etc/passwd'}"),
              "string:url not allowed on the configured scope: file:///etc/passwd");
    // Searching backwards from position 0 can match only at the start, so this checks a prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(
        rejection("'plugin:updater|check'").rfind("string:plugin:updater|check not allowed", 0),
        0u);
    EXPECT_EQ(rejection("'plugin:clipboard-manager|read_text'")
                  .rfind("string:plugin:clipboard-manager|read_text not allowed", 0),
              0u);
    // Arguments that cannot travel are refused in the page, still as a text.
    const std::string cyclic =
        rejection("'load_auth_session', (() => { const a = {}; a.a = a; return a; })()");
    // The exact wording belongs to the script engine, so only the type and the mention of JSON are
    // checked.
    EXPECT_EQ(cyclic.rfind("string:", 0), 0u) << cyclic;
    EXPECT_NE(cyclic.find("JSON"), std::string::npos) << cyclic;
    // The file address was refused before the opener was called, not after.
    EXPECT_TRUE(opener->opened.empty());
}

TEST_F(BridgeWebViewTest, NewWindowLinksGoToTheOpenerAndTheRestIsLeftToThePage) {
    ASSERT_NO_FATAL_FAILURE(load_own_page());
    // The events sent by hand bubble and can be cancelled like real clicks, so a listener on the
    // document sees them and can stop the default action. The modifier keys and the middle button
    // can be set only this way, while click() is enough for plain clicks.
    const std::string result = run(R"JS(
        const click = (id, init = {}) => document.getElementById(id).dispatchEvent(
            new MouseEvent('click', Object.assign({bubbles: true, cancelable: true, composed: true, button: 0}, init)));
        document.getElementById('blank').click();
        document.getElementById('mail').click();
        document.getElementById('inner').click();
        click('ctrl', {ctrlKey: true});
        click('shift', {shiftKey: true});
        click('meta', {metaKey: true});
        click('alt', {altKey: true});
        click('middle', {button: 1});
        click('other');
        click('handled');
        click('noaddress');
        document.getElementById('plain').click();
        // A round trip behind the clicks: the opener calls were posted before it.
        await window.__TAMWICK_BRIDGE__.invoke('load_auth_session');
        return location.href;)JS");
    // Only the plain link moved the page, and only to its fragment, so none of the clicks given to
    // the opener also navigated.
    EXPECT_EQ(result, "tamwick://localhost/index.html#section");
    // Compared in order, which is the order of the clicks. The links with meta, alt or the middle
    // button are absent, as are the ftp link, the one already handled and the one without an
    // address.
    EXPECT_EQ(opener->opened, (std::vector<std::string>{
                                  "https://example.com/a",
                                  "mailto:help@example.com",
                                  "tel:+8613800000000",
                                  "https://example.com/ctrl",
                                  "http://example.com/shift",
                              }));
}

TEST_F(BridgeWebViewTest, RemotePagesGetNoBridgeAndForgedCallsAreRefused) {
    // The last argument sets the page's base address, which gives it a remote origin without any
    // network access.
    ASSERT_NO_FATAL_FAILURE(load([&] {
        webkit_web_view_load_html(view, "<!doctype html><p>remote</p>", "https://remote.example/");
    }));
    // The guard on window.webkit keeps the expression from throwing when that object does not
    // exist at all.
    EXPECT_EQ(run("return typeof window.__TAMWICK_HOST__ + ',' + typeof window.__TAMWICK_BRIDGE__ "
                  "+ ',' + typeof (window.webkit && window.webkit.messageHandlers.tamwick);"),
              "undefined,undefined,undefined");
    // A call posted straight to the channel from another origin, whatever origin it claims,
    // is refused before it is read.
    for (const char* claimed : {"location.origin", "'tamwick://localhost'"}) {
        // The message is a pair of claimed origin and call text. One round claims the page's true
        // origin and the other claims ours.
        SCOPED_TRACE(claimed);
        // Run in the bridge's own script world, because the message channel is not visible from
        // the page's world.
        const std::string forged = run(std::string(R"JS(
            try {
              await window.webkit.messageHandlers.tamwick.postMessage(
                  [)JS") + claimed + R"JS(, '{"command":"load_auth_session","args":{}}']);
              return 'answered';
            } catch (e) { return String(e.message || e); })JS",
                                       kBridgeWorld);
        // The same text for both claims shows that the claimed origin makes no difference.
        EXPECT_EQ(forged, "the bridge serves the application's own pages only");
    }
}

TEST_F(BridgeWebViewTest, FramesGetNoBridgeEvenOnOurScheme) {
    ASSERT_NO_FATAL_FAILURE(load_own_page());
    // The load handler is set before the frame is added, so its event cannot be missed. The frame
    // shares our origin, which is what lets the script look into its window. The fourth value is
    // about the top frame: even there the raw message channel stays hidden from page script.
    EXPECT_EQ(run(R"JS(
        const frame = document.createElement('iframe');
        await new Promise((resolve) => {
          frame.onload = resolve;
          frame.src = 'tamwick://localhost/frame.html';
          document.body.appendChild(frame);
        });
        const w = frame.contentWindow;
        return [typeof w.__TAMWICK_HOST__, typeof w.__TAMWICK_BRIDGE__,
                typeof (w.webkit && w.webkit.messageHandlers.tamwick),
                typeof (window.webkit && window.webkit.messageHandlers.tamwick)].join(',');)JS"),
              "undefined,undefined,undefined,undefined");
    // The top frame's own bridge still answers.
    EXPECT_EQ(run("return JSON.stringify(await "
                  "window.__TAMWICK_BRIDGE__.invoke('check_desktop_update'));"),
              R"({"version":"1.0.2"})");
}

TEST_F(BridgeWebViewTest, OversizedAndOverdeepCallsAreRefusedAndTheHostStaysUp) {
    ASSERT_NO_FATAL_FAILURE(load_own_page());
    // Posted as raw text on the page's channel to our world, as any script in the page can.
    const std::string names = std::string("const CALL = '") + kBridgeCallEvent + "', ANSWER = '" +
                              kBridgeAnswerEvent + "';";
    // Goes around invoke, which would build the text from values. A call is "id:text", and its
    // answer is "id:" followed by a flag and the result. The made-up id 777 picks out our answer,
    // slice(4) cuts off "777:", and the 0 that remains in front marks a failure.
    const std::string deep = run(names + R"JS(
        const answer = new Promise((resolve) => {
          document.addEventListener(ANSWER, (e) => {
            if (e.detail.startsWith('777:')) resolve(e.detail.slice(4));
          });
        });
        const text = '{"command":"load_auth_session","args":{"a":' + '['.repeat(100000) +
                     ']'.repeat(100000) + '}}';
        document.dispatchEvent(new CustomEvent(CALL, {detail: '777:' + text}));
        return await answer;)JS");
    EXPECT_EQ(deep, "0:the call is nested too deeply (over 64 levels)");

    // 5 << 20 is 5,242,880 characters, above the fixture's cap of 4,194,304 even before the JSON
    // around them is counted.
    const std::string huge = run(R"JS(
        try {
          await window.__TAMWICK_BRIDGE__.invoke('load_auth_session', {blob: 'x'.repeat(5 << 20)});
          return 'answered';
        } catch (e) { return typeof e + ':' + e; })JS");
    // The cap named here is the one given to install_bridge, which shows that the view's own
    // limits are used and not the defaults.
    EXPECT_EQ(huge, "string:the call is too large (over 4194304 bytes)");

    // A handler that throws is answered once, with a text.
    EXPECT_EQ(run(R"JS(
        try { await window.__TAMWICK_BRIDGE__.invoke('clear_auth_session'); return 'answered'; }
        catch (e) { return typeof e + ':' + e; })JS"),
              "string:vault exploded");

    // And the host still answers normal calls.
    EXPECT_EQ(Json::parse(run("return JSON.stringify(await "
                              "window.__TAMWICK_BRIDGE__.invoke('load_auth_session', {n: 1}));")),
              Json::parse(R"({"echo":{"n":1},"origin":"tamwick://localhost","view":42})"));
}

// The page's checksum of the bytes it sends, as the handler above computes it.
constexpr const char kChecksum[] = R"JS(
    const checksum = (bytes) => { let s = 0n; for (const b of bytes) s = (s * 31n + BigInt(b)) & 0xffffffffffffffffn; return String(s); };
)JS";

// The body is sent as a view that starts one byte into its buffer, so the bridge has to keep to
// the view's offset and length: 3 * 1,048,576 - 1 = 3,145,727 bytes. Multiplying by 7 and masking
// runs through all 256 byte values, because 7 is odd, and the checksum would change if bytes were
// lost or swapped.
TEST_F(BridgeWebViewTest, BytesTravelRawThroughTheIpcEndpointUnderTheSameGate) {
    ASSERT_NO_FATAL_FAILURE(load_own_page());
    // A body of every byte value, 3 MB, arrives whole; a byte value in the answer comes back as
    // an ArrayBuffer inside the JSON.
    EXPECT_EQ(
        Json::parse(run(std::string(kChecksum) + R"JS(
        const body = new Uint8Array(3 << 20).map((_, i) => (i * 7) & 255);
        const r = await window.__TAMWICK_BRIDGE__.invoke('plugin:http|fetch',
            {clientConfig: {method: 'POST', data: body.subarray(1)}});
        return JSON.stringify({size: r.size, same: r.sum === checksum(body.subarray(1)),
                               origin: r.origin,
                               echo: r.echo instanceof ArrayBuffer ? Array.from(new Uint8Array(r.echo)) : r.echo});)JS")),
        Json::parse(
            R"({"size":3145727,"same":true,"origin":"tamwick://localhost","echo":[0,1,255]})"));

    // The same gate as the script channel: argument checks and the capability table.
    const auto rejection = [&](const std::string& call) {
        return run("try { await window.__TAMWICK_BRIDGE__.invoke(" + call +
                   "); return 'resolved'; } catch (e) { return typeof e + ':' + e; }");
    };
    // The extra member b holds bytes, so the call has something to send raw, while the wrong
    // clientConfig must still be refused by the argument check.
    EXPECT_EQ(rejection("'plugin:http|fetch', {clientConfig: 5, b: new Uint8Array(2)}"),
              "string:plugin:http|fetch: argument clientConfig must be an object");
    // The capability table is asked for calls with bytes too, so adding some to a call does not
    // get it further than a plain one.
    EXPECT_EQ(rejection("'plugin:updater|check', {b: new Uint8Array(2)}")
                  .rfind("string:plugin:updater|check not allowed", 0),
              0u);
    // Over the size cap (4 MiB here), and a body that ends before its declared length.
    EXPECT_EQ(
        rejection("'plugin:http|fetch', {clientConfig: {data: new Uint8Array((4 << 20) + 1)}}"),
        "string:the call is too large (over 4194304 bytes)");
    // Posted with fetch directly, since invoke would declare the true length. The head promises
    // 1000 bytes and the array has room for just 10 after it. The refusal comes back as an
    // ordinary response of plain text, so the page can read the reason.
    EXPECT_EQ(run(R"JS(
        const head = new TextEncoder().encode('{"command":"plugin:http|fetch","args":{"clientConfig":{"data":{"$body":1000}}}}\n');
        const body = new Uint8Array(head.length + 10);
        body.set(head);
        const response = await fetch('ipc://localhost/call', {method: 'POST', body});
        return response.headers.get('content-type') + '|' + await response.text();)JS"),
              "text/plain; charset=utf-8|the call's bytes end early (10 of 1000)");
    // Only the first fetch of this test ran the handler; the refused ones stopped before it.
    const int handled = byte_calls;
    EXPECT_EQ(handled, 1);
}

TEST_F(BridgeWebViewTest, TheIpcEndpointRefusesPagesAndFramesThatAreNotOurs) {
    ASSERT_NO_FATAL_FAILURE(load_own_page());
    // The call is complete and its one byte matches the declared length, so only the caller can be
    // the reason for a refusal. The newline is made with fromCharCode because this text is also
    // placed inside a template literal below, where a written escape would become a real line
    // break within the quoted string. A response of any status would read "answered".
    const std::string post = R"JS(
        const call = '{"command":"plugin:http|fetch","args":{"clientConfig":{"data":{"$body":1}}}}' +
                     String.fromCharCode(10) + '!';
        try {
          const response = await fetch('ipc://localhost/call', {method: 'POST', body: call});
          return 'answered ' + response.status;
        } catch (e) { return 'refused'; })JS";
    // A frame of another origin inside our page (a sandboxed frame has an opaque origin).
    EXPECT_EQ(run(std::string(R"JS(
        const frame = document.createElement('iframe');
        frame.sandbox = 'allow-scripts';
        const result = new Promise((resolve) => window.addEventListener('message', (e) => resolve(e.data)));
        frame.srcdoc = '<script>(async () => {' + )JS") +
                  "`" + post + "`" +
                  R"JS( + '})().then((r) => parent.postMessage(r, "*"));</' + 'script>';
        document.body.appendChild(frame);
        return await result;)JS"),
              "refused");
    // A GET of the endpoint from our own page (no body, no Origin header) is refused too.
    EXPECT_EQ(
        run("try { const r = await fetch('ipc://localhost/call'); return 'answered ' + r.status; }"
            " catch (e) { return 'refused'; }"),
        "refused");
    // A remote page.
    ASSERT_NO_FATAL_FAILURE(load([&] {
        webkit_web_view_load_html(view, "<!doctype html><p>remote</p>", "https://remote.example/");
    }));
    // The same script as in the frame, this time as the top page of another origin.
    EXPECT_EQ(run(post), "refused");
    // The page sees only a failed fetch, which could also hide a call that ran and had its answer
    // withheld; the count rules that out.
    EXPECT_EQ(byte_calls, 0);
}

TEST(SystemClipboardTest, WritesPlainTextToTheDisplaysClipboard) {
    // This test does not use the fixture, so it has to see to the display itself before anything
    // touches the clipboard.
    if (auto failure = testing::ensure_private_display()) {
        GTEST_FAIL() << "cannot start a private X server: " << *failure;
    }
    const auto clipboard = make_system_clipboard();
    // The result holds an error only on failure, so false means the text was written.
    EXPECT_FALSE(clipboard->write_text("闲置 자전거 https://x.example/i/7"));
    // Runs the main loop until the clipboard's owner answers, and gives null if there is no text.
    // The string is newly allocated, hence the owning pointer.
    GCharPtr text(gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)));
    ASSERT_TRUE(text);
    EXPECT_STREQ(text.get(), "闲置 자전거 https://x.example/i/7");
    // The byte 0xff never occurs in UTF-8, so the text is refused with an error instead of being
    // passed on to GTK.
    EXPECT_EQ(clipboard->write_text("bad \xff"), Error{"clipboard text is not valid UTF-8"});
}

}  // namespace
}  // namespace tamwick
