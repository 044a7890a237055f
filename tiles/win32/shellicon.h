#pragma once
// The shell's large icon of a file, in the Windows API's own terms and without Qt, so it builds
// and is tested on its own (tests/win32). icons_win.cpp turns it into the bar's images.
#include <windows.h>

#include <string>

namespace kovalt::win32 {

/// SHGetFileInfoW flags 0x4100 = SHGFI_ICON (0x100) | SHGFI_SYSICONINDEX (0x4000): the icon and
/// its index in the system image list. With no SHGFI_SMALLICON (1) the icon is the large one
/// (SHGFI_LARGEICON is 0), of GetSystemMetrics(SM_CXICON) square. With SHGFI_SYSICONINDEX the
/// call answers the system image list, which belongs to the system and is never destroyed.
constexpr UINT kShellIconFlags = 0x4100;

/// The icon of a file of its type, not of the file itself: SHGFI_USEFILEATTRIBUTES (0x10) with
/// FILE_ATTRIBUTE_NORMAL. The shell then needs neither the file nor the user's shell folders.
constexpr UINT kShellTypeIconFlags = kShellIconFlags | 0x10;

/// Where an icon came from, in the order they are tried.
enum class IconOrigin {
    File,     ///< the shell's icon of the file itself
    FileType, ///< the shell's icon of the file's type (kShellTypeIconFlags)
    Generic,  ///< the system's generic program icon (IDI_APPLICATION)
    None,     ///< no icon: the file does not exist, or not even the generic icon could be had
};

/// The colour bitmap of an icon, without its mask: GetIconInfo, the mask bitmap deleted. The
/// bitmap belongs to the caller (DeleteObject); nullptr when the icon's information cannot be had.
HBITMAP IconColorBitmap(HICON icon);

/// The side in pixels of an icon; 0 for none.
int IconSide(HICON icon);

/// The shell's large icon of path and its colour bitmap, released with the object. A file that
/// exists always gets an icon: when the shell gives none for the file (an unreachable share, a
/// broken icon handler, a profile whose shell folders are missing), that of its type, and then
/// the system's generic program icon. side is the size in pixels the icon is shown at: when the
/// large icon is smaller, the shell's extra-large image list is taken where it is larger. first
/// skips the earlier sources (for tests).
class ShellIconHandles {
public:
    explicit ShellIconHandles(const std::wstring& path, int side = 0, IconOrigin first = IconOrigin::File);
    ~ShellIconHandles();
    ShellIconHandles(const ShellIconHandles&) = delete;
    ShellIconHandles& operator=(const ShellIconHandles&) = delete;

    HICON Icon() const { return m_icon; }       ///< nullptr when there is none
    HBITMAP Colour() const { return m_colour; } ///< nullptr when the icon has no colour bitmap
    int SystemIndex() const { return m_index; } ///< -1 for the generic icon and for none
    IconOrigin Origin() const { return m_origin; }

private:
    bool FromShell(const std::wstring& path, DWORD attributes, UINT flags);

    HICON m_icon = nullptr;
    HBITMAP m_colour = nullptr;
    int m_index = -1;
    IconOrigin m_origin = IconOrigin::None;
};

} // namespace kovalt::win32
