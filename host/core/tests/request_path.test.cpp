/*
 * Checks both steps from a request URL to a page path: a parameterized table for decoding, and a
 * plain loop for cutting the path out of a URL. Expected paths in the second table are still
 * percent-encoded, since path_of_url does not decode.
 */
#include "request_path.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// The expected text is a std::string because it may hold a NUL; the raw path is plain text, where
// a NUL appears only as "%00".
struct PathCase {
    const char* raw;
    std::string decoded;
};

// GoogleTest finds this overload by argument type and uses it to show the raw path when naming a
// failing case.
void PrintTo(const PathCase& path_case, std::ostream* out) {
    *out << '"' << path_case.raw << '"';
}

class DecodeRequestPath : public testing::TestWithParam<PathCase> {};

TEST_P(DecodeRequestPath, DecodesEscapesAndDropsOneTrailingSlash) {
    EXPECT_EQ(hollowgate::decode_request_path(GetParam().raw), GetParam().decoded);
}

// In "/%%41" the first "%" is followed by "%4", not two hex digits, so it stays and "%41" becomes
// "A".
INSTANTIATE_TEST_SUITE_P(
    Paths, DecodeRequestPath,
    testing::Values(PathCase{"/index.html", "/index.html"}, PathCase{"/", ""}, PathCase{"", ""},
                    PathCase{"/docs/", "/docs"}, PathCase{"/docs//", "/docs/"},
                    PathCase{"/a%20b", "/a b"}, PathCase{"/%2f", "//"},
                    PathCase{"/%2F%2e%2E", "//.."}, PathCase{"/caf%C3%A9", "/caf\xC3\xA9"},
                    // Malformed escapes stay as typed.
                    PathCase{"/100%", "/100%"}, PathCase{"/%4", "/%4"}, PathCase{"/%zz", "/%zz"},
                    PathCase{"/%4g1", "/%4g1"}, PathCase{"/%%41", "/%A"},
                    // Decoding happens once: an escaped escape stays an escape.
                    PathCase{"/%2541", "/%41"},
                    // The slash is removed before decoding, so an escaped one stays.
                    PathCase{"/a%2F", "/a/"},
                    PathCase{"/nul%00byte", std::string("/nul\0byte", 9)}));

TEST(PathOfUrl, KeepsOnlyThePathOfAnAbsoluteUrl) {
    // A "/" after "?" or "#" must not be taken for the start of the path.
    const std::pair<const char*, const char*> cases[] = {
        {"http://hollowgatedos.localhost/index.html", "/index.html"},
        {"http://hollowgatedos.localhost/", "/"},
        {"http://hollowgatedos.localhost", "/"},
        {"http://hollowgatedos.localhost?x=/y", "/"},
        {"http://hollowgatedos.localhost/a%20b/?q=1#top", "/a%20b/"},
        {"http://hollowgatedos.localhost/a#frag/ment", "/a"},
        {"http://user@host:8080/p", "/p"},
    };
    for (const auto& [url, path] : cases) EXPECT_EQ(hollowgate::path_of_url(url), path) << url;
}

}  // namespace
