#include "shellicon.h"

#include <commctrl.h>
#include <commoncontrols.h>
#include <shellapi.h>

namespace kovalt::win32 {

namespace {
// IID_IImageList, named here so the layer links no GUID library.
constexpr GUID kImageListId = {0x46eb5926, 0x582e, 0x4017, {0x9f, 0xdf, 0xe8, 0x99, 0x8d, 0xaa, 0x09, 0x50}};
// SHIL_EXTRALARGE: the system image list of 48-pixel icons (scaled with the system's DPI).
constexpr int kExtraLargeList = 2;
// IDI_APPLICATION and OIC_SAMPLE: the generic program icon.
constexpr WORD kGenericProgramIcon = 32512;

// The icon at index of the extra-large system image list when it is larger than has; else nullptr.
HICON ExtraLargeIcon(int index, int has) {
    IImageList* list = nullptr;
    if (FAILED(SHGetImageList(kExtraLargeList, kImageListId, reinterpret_cast<void**>(&list))) || !list) return nullptr;
    HICON icon = nullptr;
    int cx = 0, cy = 0;
    if (SUCCEEDED(list->GetIconSize(&cx, &cy)) && cx > has && FAILED(list->GetIcon(index, ILD_TRANSPARENT, &icon)))
        icon = nullptr;
    list->Release();
    return icon;
}

HICON GenericProgramIcon(int side) {
    if (side > 0) {
        if (HANDLE icon = LoadImageW(nullptr, MAKEINTRESOURCEW(kGenericProgramIcon), IMAGE_ICON, side, side, 0))
            return static_cast<HICON>(icon);
    }
    // Shared: copied, so the handle is ours to destroy like every other.
    const HICON shared = LoadIconW(nullptr, MAKEINTRESOURCEW(kGenericProgramIcon));
    return shared ? CopyIcon(shared) : nullptr;
}
} // namespace

HBITMAP IconColorBitmap(HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return nullptr;
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return info.hbmColor;
}

int IconSide(HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return 0;
    BITMAP bitmap{};
    int side = 0;
    if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap) == sizeof bitmap)
        side = bitmap.bmWidth;
    else if (info.hbmMask && GetObjectW(info.hbmMask, sizeof bitmap, &bitmap) == sizeof bitmap)
        side = bitmap.bmWidth;
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return side;
}

bool ShellIconHandles::FromShell(const std::wstring& path, DWORD attributes, UINT flags) {
    SHFILEINFOW info{};
    SHGetFileInfoW(path.c_str(), attributes, &info, sizeof info, flags);
    m_icon = info.hIcon;
    m_index = m_icon ? info.iIcon : -1;
    return m_icon != nullptr;
}

ShellIconHandles::ShellIconHandles(const std::wstring& path, int side, IconOrigin first) {
    const bool exists = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (first <= IconOrigin::File && FromShell(path, 0, kShellIconFlags))
        m_origin = IconOrigin::File;
    else if (exists && first <= IconOrigin::FileType && FromShell(path, FILE_ATTRIBUTE_NORMAL, kShellTypeIconFlags))
        m_origin = IconOrigin::FileType;
    else if (exists && first <= IconOrigin::Generic && (m_icon = GenericProgramIcon(side)))
        m_origin = IconOrigin::Generic;
    if (m_icon && m_index >= 0 && side > 0) {
        const int has = IconSide(m_icon);
        if (has < side) {
            if (const HICON larger = ExtraLargeIcon(m_index, has)) {
                DestroyIcon(m_icon);
                m_icon = larger;
            }
        }
    }
    m_colour = IconColorBitmap(m_icon);
}

ShellIconHandles::~ShellIconHandles() {
    if (m_colour) DeleteObject(m_colour);
    if (m_icon) DestroyIcon(m_icon);
}

} // namespace kovalt::win32
