// The service's documents, /v1/document/{service|privacy}?format=html&lang={zh|ko}: the service
// terms and the privacy policy as small HTML pages in Chinese and Korean. Anything else is 404.
#include <string>

#include "areas/settings/settings_area.h"

namespace sandbox::settings {

namespace {

// `key` and `lang` are matched against the request, while `html_lang` goes into the page: a
// request for "zh" gets a page marked "zh-Hans".
struct Document {
    const char* key;
    const char* lang;
    const char* html_lang;
    const char* title;
    const char* body;  // HTML paragraphs
};

// Each pair of key and lang should appear once, since the first match wins. Titles and bodies are
// put into the page unescaped, so a literal & or < in them has to be written as an entity.
constexpr Document kDocuments[] = {
    {"service", "zh", "zh-Hans", "Tamwick 服务协议",
     "<p>欢迎使用 Tamwick。您在使用二手市场、商城和社区时，应遵守本协议和所在地区的法律法规。</p>"
     "<p>您发布的商品和内容应真实合法；平台可以对违反规定的内容进行屏蔽或删除。</p>"
     "<p>您可以随时在“账号设置”中注销账号。</p>"},
    {"service", "ko", "ko", "Tamwick 서비스 이용약관",
     "<p>Tamwick을 이용해 주셔서 감사합니다. 중고 마켓, 몰, 커뮤니티를 이용할 때에는 본 약관과 "
     "지역 법령을 지켜 주세요.</p>"
     "<p>등록한 상품과 게시물은 사실이어야 하며, 규정을 위반한 내용은 차단되거나 삭제될 수 "
     "있습니다.</p>"
     "<p>계정은 언제든지 ‘계정 설정’에서 삭제할 수 있습니다.</p>"},
    {"privacy", "zh", "zh-Hans", "Tamwick 隐私政策",
     "<p>我们只收集提供服务所需的信息：手机号、昵称、头像、收货地址和设备信息。</p>"
     "<p>注销账号后，个人资料、登录凭证、收货地址和设备信息将被删除或匿名化；依法必须保留的"
     "订单与交易记录仅以匿名形式保存。</p>"},
    {"privacy", "ko", "ko", "Tamwick 개인정보 처리방침",
     "<p>서비스 제공에 필요한 정보만 수집합니다: 휴대폰 번호, 닉네임, 프로필 사진, 수취주소, "
     "기기 정보.</p>"
     "<p>계정을 삭제하면 프로필, 로그인 자격 증명, 수취주소와 기기 정보가 삭제되거나 "
     "익명화되며, 법령상 보관이 필요한 주문·거래 기록만 익명 상태로 보존됩니다.</p>"},
};

// The match is exact and case-sensitive, so "ZH" finds nothing. The pointer leads into the
// constant table and stays valid for the whole run.
const Document* find_document(const std::string& key, const std::string& lang) {
    for (const auto& document : kDocuments) {
        if (key == document.key && lang == document.lang) return &document;
    }
    return nullptr;
}

std::string page_of(const Document& document) {
    // Starting from a std::string makes each + append text; two plain character pointers cannot be
    // added.
    return std::string("<!DOCTYPE html>\n<html lang=\"") + document.html_lang +
           "\"><head><meta charset=\"utf-8\"><title>" + document.title +
           "</title></head><body><h1>" + document.title + "</h1>" + document.body +
           "</body></html>\n";
}

}  // namespace

void add_document_routes(httplib::Server& server, SandboxState&) {
    // The group takes the rest of the path, slashes included, so "service/x" also reaches this
    // handler and gets its 404 page.
    server.Get(R"(/v1/document/(.*))",
               [](const httplib::Request& request, httplib::Response& response) {
                   // A missing parameter reads as empty text, so leaving out format or lang ends
                   // in the 404 as well.
                   const auto* document =
                       request.get_param_value("format") == "html"
                           ? find_document(request.matches[1], request.get_param_value("lang"))
                           : nullptr;
                   if (!document) {
                       response.status = 404;
                       response.set_content(
                           "<!DOCTYPE html>\n<html><body><h1>404</h1>"
                           "<p>No such document.</p></body></html>\n",
                           "text/html; charset=utf-8");
                       // Without this return the null document would be dereferenced below.
                       return;
                   }
                   response.status = 200;
                   response.set_content(page_of(*document), "text/html; charset=utf-8");
               });
}

}  // namespace sandbox::settings
