// The shell's large icon of a file and an icon's colour bitmap without its mask.
#include "tiles/win32/shellicon.h"
#include "winhelp.h"

#include <shlobj.h>

#include <vector>

namespace {

using namespace kovalt::test;
using kovalt::win32::IconColorBitmap;
using kovalt::win32::IconOrigin;
using kovalt::win32::ShellIconHandles;

struct BitmapShape {
    LONG width = 0, height = 0;
    WORD bitsPerPixel = 0;
};

// GetObjectW returns the bytes it filled in. A null handle, or anything short of a whole BITMAP,
// gives nullopt.
std::optional<BitmapShape> ShapeOf(HBITMAP bitmap) {
    BITMAP b{};
    if (!bitmap || GetObjectW(bitmap, sizeof b, &b) != sizeof b) return std::nullopt;
    return BitmapShape{b.bmWidth, b.bmHeight, b.bmBitsPixel};
}

// The pixels of a bitmap as 32-bit BGRA rows from the top.
std::vector<DWORD> PixelsOf(HBITMAP bitmap, int side) {
    // The bitmap is taken to be square, side by side.
    std::vector<DWORD> pixels(size_t(side) * side);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = side;
    // A negative height asks GetDIBits for top-down rows, so index y * side + x is row y from the
    // top.
    info.bmiHeader.biHeight = -side;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const HDC dc = GetDC(nullptr);
    // GetDIBits converts the bitmap's own format to 32 bits per pixel. A row count other than side
    // means failure, which the caller sees as an empty vector.
    const int rows = GetDIBits(dc, bitmap, 0, UINT(side), pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    if (rows != side) pixels.clear();
    return pixels;
}

std::wstring SystemFolder() {
    wchar_t dir[MAX_PATH];
    // The return value is the length without the terminator, so the string carries no trailing
    // null. A failure returns 0 and gives an empty string.
    const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    return std::wstring(dir, n);
}

TEST(ShellIcon, FlagsAreIconAndSystemIndex) {
    // SHGFI_ICON is 0x100 and SHGFI_SYSICONINDEX is 0x4000. SHGFI_LARGEICON is 0 and adds nothing,
    // which is why the small-icon bit is tested on its own.
    EXPECT_EQ(kovalt::win32::kShellIconFlags, 0x4100u);
    EXPECT_EQ(kovalt::win32::kShellIconFlags, UINT(SHGFI_ICON | SHGFI_SYSICONINDEX | SHGFI_LARGEICON));
    EXPECT_EQ(kovalt::win32::kShellIconFlags & SHGFI_SMALLICON, 0u);
}

struct IconCase {
    const char* name;
    // A function rather than a string, so each case builds its path only when it runs.
    std::wstring (*path)();
};

void PrintTo(const IconCase& c, std::ostream* os) {
    *os << c.name;
}

class ShellIconOf : public ::testing::TestWithParam<IconCase> {};

TEST_P(ShellIconOf, ProgramGivesLargeColourBitmap) {
    const std::wstring path = GetParam().path();
    ASSERT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << Utf8(path) << " is missing";
    // The system's large icon side, the width the shell's icon must have.
    const int side = GetSystemMetrics(SM_CXICON);
    ASSERT_GT(side, 0);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), side);

    const ShellIconHandles shell(path);
    // A shell that gives no icon for the file skips the case rather than failing it.
    if (!shell.Icon()) GTEST_SKIP() << "the shell gives no icon for " << Utf8(path) << " here";
    EXPECT_GE(shell.SystemIndex(), 0);
    ICONINFO info{};
    // GetIconInfo hands out its own copies of the colour and mask bitmaps, and the caller deletes
    // both.
    ASSERT_TRUE(GetIconInfo(shell.Icon(), &info));
    // A monochrome icon has no colour bitmap, and its mask is twice as tall as the icon, so only
    // the width is compared.
    const auto iconShape = ShapeOf(info.hbmColor ? info.hbmColor : info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    ASSERT_TRUE(iconShape);
    EXPECT_EQ(iconShape->width, side) << "not the large icon";

    if (!shell.Colour()) GTEST_SKIP() << "the icon of " << Utf8(path) << " is monochrome here: no colour bitmap";
    const auto shape = ShapeOf(shell.Colour());
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->width, side);
    EXPECT_EQ(shape->height, side) << "a colour bitmap is one square, a mask would be two";
    EXPECT_GT(shape->bitsPerPixel, 1);
    const auto pixels = PixelsOf(shell.Colour(), side);
    ASSERT_FALSE(pixels.empty());
    bool drawn = false;
    for (DWORD p : pixels)
        drawn = drawn || (p & 0x00FFFFFF) != 0;
    EXPECT_TRUE(drawn) << "the colour bitmap is all black";
}

INSTANTIATE_TEST_SUITE_P(ShellIcon, ShellIconOf,
                         ::testing::Values(IconCase{"TestProgram", [] { return ProgramFile(); }},
                                           IconCase{"Notepad", [] { return SystemFolder() + L"\\notepad.exe"; }},
                                           IconCase{"Explorer",
                                                    [] {
                                                        wchar_t dir[MAX_PATH];
                                                        // Explorer lies in the Windows folder, while Notepad
                                                        // is taken from the system folder.
                                                        const UINT n = GetWindowsDirectoryW(dir, MAX_PATH);
                                                        return std::wstring(dir, n) + L"\\explorer.exe";
                                                    }}),
                         [](const ::testing::TestParamInfo<IconCase>& info) { return std::string(info.param.name); });

TEST(ShellIcon, MissingFileGivesNone) {
    TempFolder folder(L"kovalt-noicon");
    // A file that does not exist gives neither an icon nor a colour bitmap.
    const ShellIconHandles shell(folder / L"nothing.exe");
    EXPECT_EQ(shell.Icon(), nullptr);
    EXPECT_EQ(shell.Colour(), nullptr);
}

struct FallbackCase {
    const char* name;
    IconOrigin first;
};

void PrintTo(const FallbackCase& c, std::ostream* os) {
    *os << c.name;
}

class ShellIconFrom : public ::testing::TestWithParam<FallbackCase> {};

// Each source the bar falls back on gives an existing program a large icon with its colour.
TEST_P(ShellIconFrom, ExistingProgramGetsALargeIcon) {
    const int side = GetSystemMetrics(SM_CXICON);
    // The side of 0 is passed together with the source to begin with.
    const ShellIconHandles shell(ProgramFile(), 0, GetParam().first);
    ASSERT_TRUE(shell.Icon()) << "no icon from " << GetParam().name << " on";
    // The source used may be the one asked for or a later one in the enum's order, never an
    // earlier one.
    EXPECT_GE(int(shell.Origin()), int(GetParam().first));
    EXPECT_NE(shell.Origin(), IconOrigin::None);
    EXPECT_EQ(kovalt::win32::IconSide(shell.Icon()), side);
    EXPECT_TRUE(shell.Colour());
    // An icon from the generic source comes from no system image list, so its index is -1.
    if (shell.Origin() == IconOrigin::Generic) EXPECT_EQ(shell.SystemIndex(), -1);
    // A missing file gets none from any source: a module without its program is no module.
    TempFolder folder(L"kovalt-noicon");
    const ShellIconHandles missing(folder / L"nothing.exe", 0, GetParam().first);
    EXPECT_EQ(missing.Icon(), nullptr);
    EXPECT_EQ(missing.Origin(), IconOrigin::None);
}

INSTANTIATE_TEST_SUITE_P(ShellIcon, ShellIconFrom,
                         ::testing::Values(FallbackCase{"File", IconOrigin::File},
                                           FallbackCase{"FileType", IconOrigin::FileType},
                                           FallbackCase{"Generic", IconOrigin::Generic}),
                         [](const ::testing::TestParamInfo<FallbackCase>& info) {
                             return std::string(info.param.name);
                         });

// Shown larger than the large icon, an icon comes from the shell's extra-large image list.
TEST(ShellIcon, LargerSideTakesTheExtraLargeList) {
    const int large = GetSystemMetrics(SM_CXICON);
    // One and a half times the large side, e.g. 48 when the large icon is 32 pixels.
    const ShellIconHandles shell(ProgramFile(), large * 3 / 2);
    ASSERT_TRUE(shell.Icon());
    EXPECT_EQ(shell.Origin(), IconOrigin::File);
    const int side = kovalt::win32::IconSide(shell.Icon());
    EXPECT_GT(side, large) << "the large icon was kept";
    // The colour bitmap must follow the bigger icon, not the large one.
    const auto shape = ShapeOf(shell.Colour());
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->width, side);
    // The generic icon is loaded at the side asked for.
    const ShellIconHandles generic(ProgramFile(), large * 2, IconOrigin::Generic);
    ASSERT_TRUE(generic.Icon());
    // With a large side of 32, the generic icon must be 64 pixels.
    EXPECT_EQ(kovalt::win32::IconSide(generic.Icon()), large * 2);
}

TEST(ShellIcon, ColourBitmapIsTheIconsColourWithoutMask) {
    constexpr int side = 32;
    // Colour: a diagonal split of two colours; mask: the left half transparent.
    std::vector<DWORD> colour(side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            colour[size_t(y) * side + x] = x > y ? 0x00C01020 : 0x002080F0;
    std::vector<BYTE> mask(side * side / 8);
    for (int y = 0; y < side; ++y)
        for (int byte = 0; byte < side / 8; ++byte)
            mask[size_t(y) * (side / 8) + byte] = byte < side / 16 ? 0xFF : 0x00;

    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = side;
    bi.bmiHeader.biHeight = -side;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    const HDC dc = GetDC(nullptr);
    void* bits = nullptr;
    // A 32-bit top-down DIB section, so the colour array can be copied straight into its bits.
    const HBITMAP colourBitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, dc);
    ASSERT_TRUE(colourBitmap && bits);
    memcpy(bits, colour.data(), colour.size() * sizeof(DWORD));
    // Rows of a 1-bit bitmap passed to CreateBitmap must be WORD-aligned, and 4 bytes per row
    // meets that.
    const HBITMAP maskBitmap = CreateBitmap(side, side, 1, 1, mask.data());
    ASSERT_TRUE(maskBitmap);
    ICONINFO made{};
    made.fIcon = TRUE;
    made.hbmColor = colourBitmap;
    made.hbmMask = maskBitmap;
    const HICON icon = CreateIconIndirect(&made);
    // CreateIconIndirect copies both bitmaps, so they are deleted at once and the icon stands
    // alone.
    DeleteObject(colourBitmap);
    DeleteObject(maskBitmap);
    ASSERT_TRUE(icon) << LastErrorText();

    const HBITMAP taken = IconColorBitmap(icon);
    // The icon is destroyed before its bitmap is read.
    DestroyIcon(icon);
    ASSERT_TRUE(taken) << "no colour bitmap";
    // The bitmap is the caller's: it outlives the icon.
    const auto pixels = PixelsOf(taken, side);
    DeleteObject(taken);
    ASSERT_EQ(pixels.size(), colour.size());
    for (size_t i = 0; i < colour.size(); ++i) {
        // The masked-out half keeps its colour: the mask is not applied.
        ASSERT_EQ(pixels[i] & 0x00FFFFFF, colour[i]) << "pixel " << i % side << "," << i / side;
    }
}

TEST(ShellIcon, NoIconNoBitmap) {
    EXPECT_EQ(IconColorBitmap(nullptr), nullptr);
}

TEST(ShellIcon, RepeatedUseReleasesWhatItTakes) {
    // A count of this process's GDI objects, compared after 200 rounds. A leak of even one object
    // per round would be far beyond the allowance of 5.
    const DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (before == 0) GTEST_SKIP() << "GetGuiResources counts no GDI objects here (Wine answers 0)";
    for (int i = 0; i < 200; ++i) {
        const ShellIconHandles shell(ProgramFile());
        ASSERT_TRUE(shell.Icon());
    }
    EXPECT_LE(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), before + 5);
}

// A profile whose shell folders point nowhere: the shell cannot make its desktop folder, through
// which it looks at every file, and gives no icon for any file. The user's Desktop folder is set to a
// drive that does not exist for the test's duration and then restored. It must run in a process of
// its own (ctest: win32_shellicon_broken_profile), before anything asked the shell for the desktop,
// and alone in its prefix (RESOURCE_LOCK).
class BrokenProfile : public ::testing::Test {
protected:
    // The key where the user's shell folders are kept, including the Desktop value this fixture
    // replaces.
    static constexpr const wchar_t* kFolders =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

    void SetUp() override {
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kFolders, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &m_folders),
                  ERROR_SUCCESS);
        DWORD size = sizeof m_old;
        // A Desktop value that cannot be read leaves m_had false, so TearDown deletes the value
        // instead of restoring it.
        m_had = RegQueryValueExW(m_folders, L"Desktop", nullptr, &m_type, reinterpret_cast<BYTE*>(m_old), &size) ==
                ERROR_SUCCESS;
        // The byte count the query filled in, so the very bytes read are written back.
        m_size = size;
        const std::wstring nowhere = L"Q:\\nowhere\\Desktop";
        // The value points at a drive that does not exist for the test's duration.
        ASSERT_EQ(RegSetValueExW(m_folders, L"Desktop", 0, REG_EXPAND_SZ,
                                 reinterpret_cast<const BYTE*>(nowhere.c_str()),
                                 DWORD((nowhere.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        // If SetUp failed before opening the key, there is nothing to restore.
        if (!m_folders) return;
        if (m_had)
            RegSetValueExW(m_folders, L"Desktop", 0, m_type, reinterpret_cast<const BYTE*>(m_old), m_size);
        else
            RegDeleteValueW(m_folders, L"Desktop");
        RegCloseKey(m_folders);
    }

private:
    HKEY m_folders = nullptr;
    bool m_had = false;
    DWORD m_type = REG_EXPAND_SZ;
    DWORD m_size = 0;
    wchar_t m_old[MAX_PATH * 2] = {};
};

TEST_F(BrokenProfile, ExistingProgramStillGetsAnIcon) {
    // The fault reproduced: the shell itself gives no icon here.
    SHFILEINFOW info{};
    // The shell is first asked directly, with the same flags ShellIconHandles uses.
    SHGetFileInfoW(ProgramFile().c_str(), 0, &info, sizeof info, kovalt::win32::kShellIconFlags);
    if (info.hIcon) DestroyIcon(info.hIcon);
    IShellFolder* desktop = nullptr;
    const HRESULT made = SHGetDesktopFolder(&desktop);
    if (desktop) desktop->Release();
    // Both must fail, or the profile did not break the shell and the test would prove nothing.
    ASSERT_TRUE(FAILED(made) && !info.hIcon) << "the profile here still gives the shell its desktop";

    const int side = GetSystemMetrics(SM_CXICON);
    const ShellIconHandles shell(ProgramFile());
    ASSERT_TRUE(shell.Icon()) << "an existing program without an icon";
    // The icon must come from a fallback source, since the shell's own file lookup fails here.
    EXPECT_NE(shell.Origin(), IconOrigin::File);
    EXPECT_EQ(kovalt::win32::IconSide(shell.Icon()), side);
    EXPECT_TRUE(shell.Colour());
    TempFolder folder(L"kovalt-noicon");
    // A missing file still gets no icon, even through the fallbacks.
    EXPECT_EQ(ShellIconHandles(folder / L"nothing.exe").Icon(), nullptr);
}

} // namespace
