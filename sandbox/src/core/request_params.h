// Parameters of a /v1 call, read alike from the query string, a URL-encoded form, a multipart
// form or a JSON body {ra, params, key}; and the member's token from header `token` or `key`.
#pragma once

#include <httplib.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/request_body.h"

namespace sandbox {

struct UploadedFile {
    std::string filename;
    std::string content_type;
    std::string content;
};

class Params {
  public:
    void set(const std::string& name, std::string value) { values_[name] = std::move(value); }
    std::optional<std::string> get(const std::string& name) const;
    // The value with blanks trimmed; nullopt when missing or blank.
    std::optional<std::string> get_trimmed(const std::string& name) const;
    bool has(const std::string& name) const { return values_.contains(name); }

    // The JSON body's `params` as sent (an object; empty for the other encodings), for methods
    // that take nested values.
    nlohmann::json json_params = nlohmann::json::object();
    std::map<std::string, UploadedFile> files;

  private:
    std::map<std::string, std::string> values_;
};

struct CallInput {
    Params params;
    std::string token;
};

// Reads a request and its body; a malformed body gives an error text instead.
std::optional<std::string> read_call_input(const httplib::Request& request, const RequestBody& body,
                                           CallInput& out);

}  // namespace sandbox
