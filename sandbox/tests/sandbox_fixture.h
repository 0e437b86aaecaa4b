// Starts a sandbox in-process on a free loopback port with a fresh data directory, and talks
// to it over TLS trusting only the development CA.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/server.h"

namespace sandbox::testing {

using nlohmann::json;

inline const std::filesystem::path kDevDir = TAMWICK_DEV_DIR;

// A field as text, the way the client reads ids and numbers that come as either: a text as it
// is, null as "", anything else as its JSON.
inline std::string text_of(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "";
    return value.dump();
}

// A record's field read as the client reads it: the first of `names` that is present and not
// null, false, 0 or the empty text; null when none is.
inline json first_of(const json& record, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (!record.contains(name)) continue;
        const auto& value = record[name];
        if (value.is_null() || value == false || value == 0 || value == "") continue;
        return value;
    }
    return nullptr;
}

struct Reply {
    int status = 0;
    std::string content_type;
    std::string body;
    json parsed() const { return json::parse(body, nullptr, false); }
};

class SandboxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "sandbox-test-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        data_dir_ = pattern;
        start();
    }

    void TearDown() override {
        server_.reset();
        std::filesystem::remove_all(data_dir_);
    }

    void start() {
        ServerOptions options;
        options.port = 0;
        options.data_dir = data_dir_;
        options.cert_file = kDevDir / "sandbox.crt";
        options.key_file = kDevDir / "sandbox.key";
        server_ = std::make_unique<SandboxServer>(options);
        auto error = server_->start();
        ASSERT_FALSE(error) << error->message;
    }

    void restart() {
        server_.reset();
        start();
    }

    std::unique_ptr<httplib::SSLClient> client() const {
        auto client = std::make_unique<httplib::SSLClient>("localhost", server_->port());
        client->set_ca_cert_path((kDevDir / "sandbox-ca.crt").c_str());
        client->enable_server_certificate_verification(true);
        client->set_read_timeout(10, 0);
        return client;
    }

    static Reply reply_of(const httplib::Result& result) {
        EXPECT_TRUE(result) << "no answer: " << httplib::to_string(result.error());
        if (!result) return {};
        return Reply{result->status, result->get_header_value("Content-Type"), result->body};
    }

    Reply get(const std::string& path, const httplib::Headers& headers = {}) const {
        return reply_of(client()->Get(path.c_str(), headers));
    }

    Reply post_json_text(const std::string& path, const std::string& body) const {
        return reply_of(client()->Post(path.c_str(), body, "application/json"));
    }

    Reply del(const std::string& path) const { return reply_of(client()->Delete(path.c_str())); }

    // A /v1 method called as the client's apiPostForm does: ra=1 and the params, URL-encoded.
    json call(const std::string& method, httplib::Params params = {}) const {
        params.emplace("ra", "1");
        const auto reply = reply_of(client()->Post(("/v1/" + method).c_str(), params));
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.parsed();
    }

    // The data of a successful call; fails the test otherwise.
    json call_ok(const std::string& method, httplib::Params params = {}) const {
        auto envelope = call(method, std::move(params));
        EXPECT_EQ(envelope.value("code", -1), 0) << envelope.dump();
        return envelope.value("data", json());
    }

    json control(const std::string& path, const json& body) const {
        const auto reply = post_json_text(path, body.dump());
        EXPECT_EQ(reply.status, 200) << path << ": " << reply.body;
        return reply.parsed();
    }

    std::string sms_code(const std::string& phone) const {
        const auto reply = get("/sandbox/sms/last?phone=" + phone);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.parsed().value("code", "");
    }

    // Signs the member with this phone in by SMS code; the sign-in answer (key, userid, ...).
    json session_of(const std::string& phone) const {
        call_ok("desktop_auth/send_sms", {{"phone", phone}});
        return call_ok("desktop_auth/sms_login", {{"phone", phone}, {"code", sms_code(phone)}});
    }

    // The session token of the member with this phone, signed in by SMS code.
    std::string sign_in(const std::string& phone) const {
        return session_of(phone).value("key", "");
    }

    std::filesystem::path data_dir_;
    std::unique_ptr<SandboxServer> server_;
};

}  // namespace sandbox::testing
