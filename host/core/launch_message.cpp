/*
 * Packs a launch into bytes for another copy of the program and unpacks it there, and derives the
 * names the copies share from one identifier. Decoding cuts at the NUL, repairs the UTF-8, then
 * splits into fields, the first being the working directory. Damaged text therefore still gives a
 * launch, with replacement characters in it.
 */
#include "launch_message.h"

#include <optional>

namespace hollowgate {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct LeadByte {
    int continuations;
    // Bounds of the first continuation byte: they rule out overlong forms,
    // surrogates and code points above U+10FFFF.
    unsigned char lowest_second;
    unsigned char highest_second;
};

// Bounds of well-formed UTF-8 (the Unicode standard's table 3-7).
std::optional<LeadByte> lead_byte(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return LeadByte{1, 0x80, 0xBF};
    if (byte == 0xE0) return LeadByte{2, 0xA0, 0xBF};
    // Must come before the 0xE1 to 0xEF range, which contains 0xED and would let surrogates
    // through.
    if (byte == 0xED) return LeadByte{2, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return LeadByte{2, 0x80, 0xBF};
    if (byte == 0xF0) return LeadByte{3, 0x90, 0xBF};
    if (byte == 0xF4) return LeadByte{3, 0x80, 0x8F};
    if (byte >= 0xF1 && byte <= 0xF3) return LeadByte{3, 0x80, 0xBF};
    // Continuation bytes, 0xC0, 0xC1 and everything above 0xF4 cannot start a character.
    return std::nullopt;
}

}  // namespace

InstanceNames instance_names(std::string_view identifier) {
    const std::string base(identifier);
    return {.lock = base + "-sim", .window_class = base + "-sic", .window_title = base + "-siw"};
}

std::string encode_launch_payload(std::string_view working_directory,
                                  const std::vector<std::string>& arguments) {
    std::string payload(working_directory);
    for (const std::string& argument : arguments) payload += "|" + argument;
    payload.push_back('\0');
    return payload;
}

ForwardedLaunch decode_launch_payload(std::string_view bytes) {
    // Without a NUL, find gives npos and substr takes all the bytes. Repairing before the split
    // loses no separator, since "|" is ASCII and never passes as a continuation byte.
    const std::string text = decode_utf8_leniently(bytes.substr(0, bytes.find('\0')));
    ForwardedLaunch launch;
    std::size_t start = 0;
    bool first = true;
    while (true) {
        const std::size_t end = text.find('|', start);
        // For the last field end is npos, and substr clamps the huge length to the rest of the
        // text. "/a|b|" gives directory "/a" and arguments "b" and ""; empty text gives an empty
        // directory and no arguments.
        std::string field = text.substr(start, end - start);
        if (first) {
            launch.working_directory = std::move(field);
            first = false;
        } else {
            launch.arguments.push_back(std::move(field));
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return launch;
}

std::string decode_utf8_leniently(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            text.push_back(static_cast<char>(byte));
            ++i;
            continue;
        }
        const std::optional<LeadByte> lead = lead_byte(byte);
        // Starting one past the lead byte means the loop moves on even when that byte is invalid.
        std::size_t end = i + 1;
        if (lead) {
            for (int k = 0; k < lead->continuations && end < bytes.size(); ++k) {
                const auto next = static_cast<unsigned char>(bytes[end]);
                const unsigned char low = k == 0 ? lead->lowest_second : 0x80;
                const unsigned char high = k == 0 ? lead->highest_second : 0xBF;
                // The offending byte is not consumed, as it may start a character of its own.
                if (next < low || next > high) break;
                ++end;
            }
        }
        // F0 9F 41 stops at 41 with 2 of the 4 bytes needed, so F0 9F becomes one replacement and
        // 41 is then read as "A".
        if (lead && end - i == static_cast<std::size_t>(lead->continuations) + 1) {
            text.append(bytes.substr(i, end - i));
        } else {
            text.append(kReplacement);
        }
        i = end;
    }
    return text;
}

}  // namespace hollowgate
