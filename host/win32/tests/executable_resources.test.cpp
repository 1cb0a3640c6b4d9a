// Reads the icon, version information and manifest back from the built
// hollowgatedos.exe, which sits beside this test program.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "app_context.h"
#include "embedded_resources.h"

namespace {

// Replaces all that follows the last backslash: C:\out\tests.exe becomes C:\out\hollowgatedos.exe.
std::wstring program_path() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self);
    return path.substr(0, path.rfind(L'\\') + 1) + L"hollowgatedos.exe";
}

#pragma pack(push, 2)
// The packing of 2 matches the bytes stored in the resource. The header takes 6 bytes and an entry
// 14; default alignment would pad the entry to 16 and break the size check and the copies below.
struct IconGroupHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
struct IconGroupEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bits_per_pixel;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

class ExecutableResources : public testing::Test {
  protected:
    void SetUp() override {
        // Maps the program for reading its resources only, so none of its code runs in the test.
        module_ = LoadLibraryExW(program_path().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_TRUE(module_) << "cannot open hollowgatedos.exe, error " << GetLastError();
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
    }

    // Gives a copy of the resource's bytes, or an empty string when it is not found. The explicit
    // size keeps zero bytes inside binary data.
    std::string resource(LPCWSTR id, LPCWSTR type) const {
        HRSRC found = FindResourceW(module_, id, type);
        if (!found) return {};
        const auto* data = static_cast<const char*>(LockResource(LoadResource(module_, found)));
        return std::string(data, SizeofResource(module_, found));
    }

    HMODULE module_ = nullptr;
};

TEST_F(ExecutableResources, OneIconOf64By64At24BitsShowingTheWindowIcon) {
    const std::string group = resource(MAKEINTRESOURCEW(32512), MAKEINTRESOURCEW(14));
    // The exact size, 6 + 14 = 20 bytes, leaves room for one entry only.
    ASSERT_EQ(group.size(), sizeof(IconGroupHeader) + sizeof(IconGroupEntry));
    IconGroupHeader header;
    IconGroupEntry entry;
    std::memcpy(&header, group.data(), sizeof header);
    std::memcpy(&entry, group.data() + sizeof header, sizeof entry);
    EXPECT_EQ(header.type, 1);
    EXPECT_EQ(header.count, 1);
    EXPECT_EQ(entry.width, 64);
    EXPECT_EQ(entry.height, 64);
    EXPECT_EQ(entry.bits_per_pixel, 24);

    // The group holds no pixels: its entry names the separate resource that does.
    const std::string image = resource(MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3));
    BITMAPINFOHEADER bitmap;
    ASSERT_GE(image.size(), sizeof bitmap);
    std::memcpy(&bitmap, image.data(), sizeof bitmap);
    EXPECT_EQ(bitmap.biWidth, 64);
    EXPECT_EQ(bitmap.biHeight, 128);  // colours and mask
    EXPECT_EQ(bitmap.biBitCount, 24);
    // Rows need no padding here: 64 pixels take 192 colour bytes and 8 mask bytes, both multiples
    // of four. That makes 12288 bytes of colours, then 512 of mask.
    ASSERT_EQ(image.size(), sizeof bitmap + 64 * 64 * 3 + 64 * 8);

    // Every opaque pixel is the window icon's colour; every other is masked.
    const auto rgba = hollowgate::embedded::icon_rgba();
    const char* colours = image.data() + sizeof bitmap;
    const char* mask = colours + 64 * 64 * 3;
    // Counted rather than checked pixel by pixel, so a wrong icon gives one failure and not
    // thousands.
    int differing = 0;
    for (int row = 0; row < 64; ++row) {
        // Row 0 of the window icon is stored as row 63 of the bitmap.
        const int stored_row = 63 - row;  // bottom-up
        for (int column = 0; column < 64; ++column) {
            const std::uint8_t* pixel = &rgba[(row * 64 + column) * 4];
            const auto* bgr =
                reinterpret_cast<const std::uint8_t*>(colours + (stored_row * 64 + column) * 3);
            // Each mask byte covers eight pixels, the leftmost in the highest bit. Column 10 is in
            // byte 1 under 0x80 >> 2 = 0x20.
            const bool masked = mask[stored_row * 8 + column / 8] & (0x80 >> (column % 8));
            const bool opaque = pixel[3] >= 128;
            // A pixel must be either masked or opaque, so equal flags count as a difference.
            // Colours are compared only where the pixel is opaque, with red and blue swapped
            // because the bitmap stores blue first.
            if (masked == opaque ||
                (opaque && (bgr[0] != pixel[2] || bgr[1] != pixel[1] || bgr[2] != pixel[0]))) {
                ++differing;
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(ExecutableResources, VersionInformationNamesTheProduct) {
    const std::wstring path = program_path();
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The pointer returned leads into info, which must therefore outlive it.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // MAKELONG takes the low word first, so the minor number 1 comes before the major number 0.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(1, 0));  // 0.1
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);              // .0.0
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(1, 0));
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // Four bytes are two WORDs, so there is exactly one pair of language and code page.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0000);  // language neutral
    EXPECT_EQ(translation[1], 1200);    // Unicode

    const std::pair<const wchar_t*, const wchar_t*> strings[] = {
        {L"ProductName", L"hollowgatedos"},
        {L"FileDescription", L"hollowgatedos"},
        {L"CompanyName", L"hollowgatedos"},
        {L"FileVersion", L"0.1.0"},
        {L"ProductVersion", L"0.1.0"}};
    for (const auto& [name, expected] : strings) {
        wchar_t* value = nullptr;
        // The block's name is the translation pair in hexadecimal: language 0000, then code page
        // 04b0, which is 1200.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\000004b0\\") + name;
        ASSERT_TRUE(
            VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length));
        EXPECT_EQ(std::wstring(value), expected);
    }
}

TEST_F(ExecutableResources, ManifestAsksForCommonControls6AndNothingElse) {
    // Type 24 is the manifest, stored as text, so plain substring searches are enough.
    const std::string manifest = resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_FALSE(manifest.empty());
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos);
    EXPECT_NE(manifest.find("processorArchitecture=\"*\""), std::string::npos);
    for (const char* absent : {"requestedExecutionLevel", "dpiAware", "dpiAwareness", "<file"}) {
        EXPECT_EQ(manifest.find(absent), std::string::npos) << absent;
    }
}

}  // namespace
