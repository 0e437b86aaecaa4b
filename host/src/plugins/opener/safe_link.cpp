#include "plugins/opener/safe_link.h"

#include <glib.h>

#include <optional>
#include <vector>

#include "core/error_texts.h"

namespace tamwick {
namespace {

bool is_ascii_alnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

std::string lower_ascii(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = g_ascii_tolower(c);
    return lowered;
}

bool starts_with_scheme(std::string_view url, std::string_view scheme) {
    return url.size() >= scheme.size() && lower_ascii(url.substr(0, scheme.size())) == scheme;
}

int hex_value(char c) { return g_ascii_xdigit_value(c); }

// The bytes that `text`'s percent escapes stand for; nothing when an escape is broken.
std::optional<std::string> percent_decoded(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hex_value(text[i + 1]);
        const int low = hex_value(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

// Every byte but the unreserved ones and `keep` escaped, so that the handler reads exactly the
// fields written here.
std::string percent_encoded(std::string_view text, std::string_view keep = {}) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (is_ascii_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~' ||
            keep.find(ch) != std::string_view::npos) {
            encoded += ch;
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return pieces;
        start = end + 1;
    }
}

// A plain mailbox: local@domain, letters, digits and a few marks in ASCII, any other script
// as UTF-8. Display names, comments, quotes and routes are not mail addresses here.
bool is_mail_address(std::string_view address) {
    const std::size_t at = address.find('@');
    if (at == 0 || at == std::string_view::npos || at + 1 == address.size() ||
        address.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    if (!g_utf8_validate(address.data(), static_cast<gssize>(address.size()), nullptr)) {
        return false;
    }
    for (std::size_t i = 0; i < address.size(); ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        if (c >= 0x80 || is_ascii_alnum(c) || c == '.' || c == '-' || c == '@') continue;
        if (i < at && (c == '_' || c == '+')) continue;
        return false;
    }
    return true;
}

// A comma-separated list of mail addresses, possibly empty; spaces around them are dropped.
std::optional<std::vector<std::string>> mail_addresses(std::string_view decoded) {
    std::vector<std::string> addresses;
    if (decoded.find_first_not_of(' ') == std::string_view::npos) return addresses;
    for (std::string_view piece : split(decoded, ',')) {
        const std::size_t first = piece.find_first_not_of(' ');
        if (first == std::string_view::npos) return std::nullopt;
        piece = piece.substr(first, piece.find_last_not_of(' ') - first + 1);
        if (!is_mail_address(piece)) return std::nullopt;
        addresses.emplace_back(piece);
    }
    return addresses;
}

std::string joined_addresses(const std::vector<std::string>& addresses) {
    std::string joined;
    for (const std::string& address : addresses) {
        if (!joined.empty()) joined += ',';
        joined += percent_encoded(address, "@+");
    }
    return joined;
}

Error refused(std::string_view url, std::string_view reason) {
    return Error{errors::link_refused(url, reason)};
}

// Web addresses go on unchanged once their host is plainly what it looks like.
Result<std::string> web_link(std::string_view url, std::size_t scheme_length) {
    // Browsers read a backslash as a slash, so the host a handler sees might not be this one.
    if (url.find('\\') != std::string_view::npos) return refused(url, "it holds a backslash");
    std::string_view rest = url.substr(scheme_length);
    if (rest.substr(0, 2) != "//") return refused(url, "it names no host");
    rest.remove_prefix(2);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) {
        return refused(url, "it carries a user name");
    }
    // The scope has checked the port already.
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) return refused(url, "its host is malformed");
        host = host.substr(1, close - 1);
        for (const char c : host) {
            if (hex_value(c) < 0 && c != ':' && c != '.') {
                return refused(url, "its host is malformed");
            }
        }
    } else {
        host = host.substr(0, host.find(':'));
        for (const char c : host) {
            if (!is_ascii_alnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') {
                return refused(url, "its host is malformed");
            }
        }
    }
    if (host.empty()) return refused(url, "it names no host");
    return std::string(url);
}

// mailto: rebuilt from its recipients and the fields a mail client may take from a link;
// every other field (attach, attachment, headers of any kind) is dropped.
Result<std::string> mail_link(std::string_view url) {
    std::string_view rest = url.substr(std::string_view("mailto:").size());
    rest = rest.substr(0, rest.find('#'));
    const std::size_t question = rest.find('?');
    const std::string_view to = rest.substr(0, question);
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : rest.substr(question + 1);

    const auto decoded_to = percent_decoded(to);
    if (!decoded_to) return refused(url, "it holds a broken percent escape");
    const auto recipients = mail_addresses(*decoded_to);
    if (!recipients) return refused(url, "a recipient is not a plain mail address");

    std::string fields;
    for (const std::string_view field :
         query.empty() ? std::vector<std::string_view>{} : split(query, '&')) {
        const std::size_t equals = field.find('=');
        const auto name = percent_decoded(field.substr(0, equals));
        const auto value = percent_decoded(
            equals == std::string_view::npos ? std::string_view() : field.substr(equals + 1));
        if (!name || !value) return refused(url, "it holds a broken percent escape");
        const std::string key = lower_ascii(*name);
        std::string kept;
        if (key == "to" || key == "cc" || key == "bcc") {
            const auto addresses = mail_addresses(*value);
            if (!addresses) return refused(url, "a recipient is not a plain mail address");
            kept = joined_addresses(*addresses);
        } else if (key == "subject" || key == "body") {
            for (const char c : *value) {
                const auto byte = static_cast<unsigned char>(c);
                // Line breaks belong in a body; in a subject they would start a new header.
                const bool line_break = key == "body" && (c == '\r' || c == '\n' || c == '\t');
                if (is_control(byte) && !line_break) {
                    return refused(url, "a field holds a control character");
                }
            }
            kept = percent_encoded(*value);
        } else {
            continue;
        }
        fields += fields.empty() ? '?' : '&';
        fields += key + "=" + kept;
    }
    return "mailto:" + joined_addresses(*recipients) + fields;
}

// tel: a number of digits, a leading '+', and the separators people write between them. No
// extensions, pauses or parameters: the dialler should dial what the page showed.
Result<std::string> phone_link(std::string_view url) {
    const auto number = percent_decoded(url.substr(std::string_view("tel:").size()));
    constexpr std::string_view kReason =
        "a telephone number holds only digits, a leading '+', spaces, '-', '.', '(' and ')'";
    if (!number) return refused(url, kReason);
    bool has_digit = false;
    std::string rebuilt = "tel:";
    for (std::size_t i = 0; i < number->size(); ++i) {
        const char c = (*number)[i];
        if (c >= '0' && c <= '9') {
            has_digit = true;
        } else if (!(c == '+' && i == 0) && c != ' ' && c != '-' && c != '.' && c != '(' &&
                   c != ')') {
            return refused(url, kReason);
        }
        rebuilt += c == ' ' ? std::string("%20") : std::string(1, c);
    }
    if (!has_digit) return refused(url, kReason);
    return rebuilt;
}

}  // namespace

Result<std::string> safe_link(std::string_view url) {
    if (starts_with_scheme(url, "https:")) return web_link(url, 6);
    if (starts_with_scheme(url, "http:")) return web_link(url, 5);
    if (starts_with_scheme(url, "mailto:")) return mail_link(url);
    if (starts_with_scheme(url, "tel:")) return phone_link(url);
    return refused(url, "only web, mail and telephone links are opened");
}

}  // namespace tamwick
