/*
 * Checks the text passed between two launches of the program: the instance names, the payload's
 * exact bytes, and how a payload is read back. Encoding is tested against literal bytes first,
 * then by a round trip, and then decoding alone gets input the encoder would not produce. The
 * UTF-8 cases test the replacement of invalid bytes by itself.
 */
#include "launch_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hollowgate::decode_launch_payload;
using hollowgate::decode_utf8_leniently;
using hollowgate::encode_launch_payload;

// U+FFFD, the replacement character, in UTF-8.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(InstanceNames, AreTheIdentifierWithFixedSuffixes) {
    const auto names = hollowgate::instance_names("var.evuvovezezuvu.zuz");
    EXPECT_EQ(names.lock, "var.evuvovezezuvu.zuz-sim");
    EXPECT_EQ(names.window_class, "var.evuvovezezuvu.zuz-sic");
    EXPECT_EQ(names.window_title, "var.evuvovezezuvu.zuz-siw");
}

TEST(LaunchPayload, IsTheDirectoryAndArgumentsJoinedByBarsWithOneNul) {
    const std::string payload =
        encode_launch_payload("C:\\Games", {"C:\\Games\\hollowgatedos.exe", "--x", "caf\xC3\xA9"});
    // The NUL is appended as a character because one written inside the literal would end the
    // string built from it.
    EXPECT_EQ(payload,
              std::string("C:\\Games|C:\\Games\\hollowgatedos.exe|--x|caf\xC3\xA9") + '\0');
    EXPECT_EQ(encode_launch_payload("", {}), std::string(1, '\0'));
}

TEST(LaunchPayload, DecodesWhatWasEncoded) {
    // The empty argument must survive as two bars in a row, which keeps the later arguments in
    // their places.
    const std::vector<std::string> arguments = {"Z:\\prog.exe", "", "two words", "\xE2\x80\x93"};
    const auto launch = decode_launch_payload(encode_launch_payload("Z:\\tmp", arguments));
    EXPECT_EQ(launch.working_directory, "Z:\\tmp");
    EXPECT_EQ(launch.arguments, arguments);
}

TEST(LaunchPayload, IsReadLeniently) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string directory;
        std::vector<std::string> arguments;
    };
    // Bars are not escaped, so an argument "x|y" comes back as two. The length 8 in the NUL case
    // keeps the bytes after the NUL in the input, which proves that they are ignored.
    const Case cases[] = {
        {"empty payload", std::string(1, '\0'), "", {}},
        {"no bytes at all", "", "", {}},
        {"no NUL: read to the end", "dir|a", "dir", {"a"}},
        {"stops at the first NUL", std::string("dir|a\0|b", 8), "dir", {"a"}},
        {"a bar inside an argument splits it", "dir|x|y|z", "dir", {"x", "y", "z"}},
        {"empty directory", "|prog", "", {"prog"}},
        {"invalid bytes replaced", "d\xFF|a\xC3", "d" + kFffd, {"a" + kFffd}},
    };
    for (const Case& c : cases) {
        const auto launch = decode_launch_payload(c.bytes);
        EXPECT_EQ(launch.working_directory, c.directory) << c.what;
        EXPECT_EQ(launch.arguments, c.arguments) << c.what;
    }
}

TEST(LenientUtf8, ReplacesEachMaximalInvalidSubpart) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    // A replacement covers the longest start of a valid sequence. E2 80 could still become a
    // character, so cut short it gives one. ED allows only 80 to 9F next, so in ED A0 80 the lead
    // byte fails alone and the other two are stray: three replacements.
    const Case cases[] = {
        {"ASCII", "plain", "plain"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x80\x93\xF0\x9F\x90\x8B",
         "\xC3\xA9\xE2\x80\x93\xF0\x9F\x90\x8B"},
        {"stray continuation", "a\x80z", "a" + kFffd + "z"},
        {"lead byte never valid", "\xC0\xAF", kFffd + kFffd},
        {"overlong three bytes", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
        {"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
        {"above U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
        {"truncated sequence is one replacement", "\xE2\x80z", kFffd + "z"},
        {"truncated at the end", "a\xF0\x9F\x90", "a" + kFffd},
        {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_utf8_leniently(c.bytes), c.text) << c.what;
}

}  // namespace
