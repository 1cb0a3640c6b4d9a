/*
 * Tests page lookup over small pages compressed on the spot, and the Brotli decoder beneath it.
 * The fixture's store mixes intact and damaged entries, so one set of pages shows both the order
 * in which candidate paths are tried and that a damaged one is passed over. A second store holds
 * only a damaged game page, the case with nothing left to answer.
 */
#include "page_store.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <vector>

#include "brotli_decoder.h"

namespace {

using hollowgate::PageStore;

// The buffer starts at the encoder's worst-case size. The variable size goes in as the room
// available and comes back as the bytes written, to which the result is then cut.
std::vector<std::uint8_t> compress(const std::string& text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
    std::size_t size = out.size();
    const bool ok = BrotliEncoderCompress(
        BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
        reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
    EXPECT_TRUE(ok);
    out.resize(size);
    return out;
}

class PageStoreLookup : public testing::Test {
  protected:
    const std::vector<std::uint8_t> index_ = compress("the game");
    const std::vector<std::uint8_t> about_ = compress("about page");
    const std::vector<std::uint8_t> guide_ = compress("guide folder");
    const std::vector<std::uint8_t> help_ = compress("help page");
    // Half of a compressed stream has no proper end, so decompressing it fails.
    const std::vector<std::uint8_t> damaged_ = [] {
        auto bytes = compress("help folder, damaged");
        bytes.resize(bytes.size() / 2);
        return bytes;
    }();
    // Declared after the byte vectors because members are initialized in declaration order and the
    // entries are built from them.
    const PageStore store_{{
        {.path = "/index.html", .compressed = index_},
        {.path = "/about", .compressed = about_},
        {.path = "/guide/index.html", .compressed = guide_},
        {.path = "/help.html", .compressed = help_},
        {.path = "/help", .compressed = damaged_},
        {.path = "/broken.html", .compressed = damaged_},
    }};
};

TEST_F(PageStoreLookup, TriesThePathThenHtmlThenFolderIndexThenTheGame) {
    // "/guide" has no entry of its own and no "/guide.html", so "/guide/index.html" answers. "%67"
    // is "g", which shows that lookup decodes the path. ".html" is added but not taken away:
    // "/about.html" does not find "/about" and ends at the game.
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "the game"},
        {"/", "the game"},
        {"", "the game"},
        {"/index", "the game"},
        {"/index/", "the game"},
        {"/about", "about page"},
        {"/about/", "about page"},
        {"/guide", "guide folder"},
        {"/guide/", "guide folder"},
        {"/%67uide", "guide folder"},
        {"/anything/else?", "the game"},
        {"/%zz", "the game"},
        {"/about.html", "the game"},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(store_.lookup(path), expected) << path;
    }
}

TEST_F(PageStoreLookup, AnEntryThatFailsToDecompressCountsAsAbsent) {
    // "/help" is damaged, so "/help.html" answers; "/broken" falls through to the game.
    EXPECT_EQ(store_.lookup("/help"), "help page");
    // Every candidate for "/broken" is damaged or missing, which leaves "/index.html".
    EXPECT_EQ(store_.lookup("/broken"), "the game");
    EXPECT_EQ(store_.lookup("/broken.html"), "the game");
}

TEST(PageStoreWithoutGame, AnswersNothingWhenEveryCandidateIsMissingOrDamaged) {
    const auto damaged = [] {
        auto bytes = compress("the game");
        // Flipping the last byte damages the end of the stream, so output may already have been
        // produced when the error shows.
        bytes.back() ^= 0xFF;
        return bytes;
    }();
    const PageStore store({{.path = "/index.html", .compressed = damaged}});
    EXPECT_EQ(store.lookup("/index.html"), std::nullopt);
    // The fallback for an unknown path is the same damaged page, so it cannot answer either.
    EXPECT_EQ(store.lookup("/other"), std::nullopt);
}

TEST(BrotliDecoder, RejectsTrailingBytesAndEmptyInput) {
    auto bytes = compress("text");
    EXPECT_EQ(hollowgate::brotli_decompress(bytes), "text");
    // The stream before this byte is still complete; the extra byte alone must cause the
    // rejection.
    bytes.push_back(0);
    EXPECT_EQ(hollowgate::brotli_decompress(bytes), std::nullopt);
    EXPECT_EQ(hollowgate::brotli_decompress({}), std::nullopt);
}

TEST(BrotliDecoder, UnpacksPagesLargerThanOneOutputChunk) {
    std::string page;
    // The loop ends on the page's size, not on i. The numbered lines differ, so a lost, repeated
    // or swapped chunk would show in the comparison.
    for (int i = 0; page.size() < 200000; ++i) page += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(hollowgate::brotli_decompress(compress(page)), page);
}

}  // namespace
