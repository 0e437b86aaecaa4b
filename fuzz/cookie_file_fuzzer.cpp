// A cookie file's bytes, written to a private temporary folder and read by the loader. Beyond
// "no crash": every line it accepts is a cookie line, and what it accepts survives being written
// by the store's writer and read back unchanged.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "fuzz_check.h"
#include "plugins/http/cookie_file.h"

namespace {

namespace fs = std::filesystem;

// One folder per process under the system's temporary directory, removed at exit.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "tamwick-cookie-fuzz-XXXXXX").string();
        FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

const fs::path& folder() {
    static const TempFolder instance;
    return instance.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path input = folder() / "cookies.txt";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        FUZZ_CHECK(out.good());
    }
    const auto lines = tamwick::http::read_cookie_file(input);
    if (!lines) return 0;
    for (const std::string& line : *lines) {
        FUZZ_CHECK(tamwick::http::is_cookie_line(line));
        FUZZ_CHECK(line.find('\n') == std::string::npos);
    }

    const fs::path copy = folder() / "written.txt";
    FUZZ_CHECK(!tamwick::http::write_cookie_file(copy, *lines));
    const auto again = tamwick::http::read_cookie_file(copy);
    FUZZ_CHECK(again && *again == *lines);
    return 0;
}
