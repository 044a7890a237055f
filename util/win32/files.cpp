/*
 * Windows file helpers on the raw API. FirstMatch finds the first entry of a name or wildcard
 * pattern, and its size and local DOS date are read from that entry. CopyFileWithDate copies
 * through a new temporary file beside the destination, stamps it with the source's write time cut
 * to DOS resolution, flushes it and renames it over the destination. Handle closes the handles on
 * every return path, and Fail hands the error code back.
 */
#include "files.h"

#include <windows.h>

#include <cwchar>
#include <vector>

namespace kovalt::win32 {

namespace {

bool IsDotEntry(const WIN32_FIND_DATAW& data) {
    return std::wcscmp(data.cFileName, L".") == 0 || std::wcscmp(data.cFileName, L"..") == 0;
}

// Returns the first entry that FindFirstFileW/FindNextFileW give that is not "." or "..", in the
// order the file system lists them. An empty path or no match gives none.
std::optional<WIN32_FIND_DATAW> FirstMatch(const std::wstring& path) {
    if (path.empty()) return std::nullopt;
    WIN32_FIND_DATAW data{};
    const HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return std::nullopt;
    bool found = !IsDotEntry(data);
    while (!found && FindNextFileW(find, &data))
        found = !IsDotEntry(data);
    FindClose(find);
    if (!found) return std::nullopt;
    return data;
}

// UTC is moved to local time first, so the DOS date and time are local ones; none when either call
// fails.
std::optional<DosDateTime> ToDos(const FILETIME& utc) {
    FILETIME local{};
    DosDateTime dos;
    WORD date = 0, time = 0;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToDosDateTime(&local, &date, &time)) return std::nullopt;
    dos.date = date;
    dos.time = time;
    return dos;
}

// The same instant cut to the DOS resolution of its local time; unchanged outside the DOS range.
FILETIME AtDosResolution(const FILETIME& utc) {
    const std::optional<DosDateTime> dos = ToDos(utc);
    FILETIME local{}, cut{};
    if (!dos || !DosDateTimeToFileTime(dos->date, dos->time, &local) || !LocalFileTimeToFileTime(&local, &cut))
        return utc;
    return cut;
}

// Owns one handle, with INVALID_HANDLE_VALUE meaning none, and closes it on destruction. It cannot
// be copied, so each handle is closed once. Close reports false only when CloseHandle fails.
class Handle {
public:
    explicit Handle(HANDLE h) : m_h(h) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool Valid() const { return m_h != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_h; }
    void Reset(HANDLE h) {
        Close();
        m_h = h;
    }
    bool Close() {
        if (!Valid()) return true;
        const bool closed = CloseHandle(m_h) != 0;
        m_h = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE m_h;
};

// Stores code when the caller asked for it and always returns false, so a failure reads as return
// Fail(...).
bool Fail(unsigned long* error, DWORD code) {
    if (error) *error = code;
    return false;
}

} // namespace

std::optional<std::uint32_t> FirstMatchSize(const std::wstring& path) {
    const auto data = FirstMatch(path);
    if (!data) return std::nullopt;
    // Only the low 32 bits are kept, so a 5 GiB file reports 1 GiB.
    return std::uint32_t(data->nFileSizeLow);
}

std::optional<DosDateTime> FirstMatchDosDateTime(const std::wstring& path) {
    const auto data = FirstMatch(path);
    if (!data) return std::nullopt;
    return ToDos(data->ftLastWriteTime);
}

bool CopyFileWithDate(const std::wstring& source, const std::wstring& destination, unsigned long* error) {
    Handle in(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in.Valid()) return Fail(error, GetLastError());
    FILETIME written{};
    if (!GetFileTime(in.Get(), nullptr, nullptr, &written)) return Fail(error, GetLastError());
    // A read-only destination stays as it is, as it would when written in place; a rename over it
    // is not refused everywhere (Wine allows it).
    const DWORD attributes = GetFileAttributesW(destination.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return Fail(error, ERROR_ACCESS_DENIED);

    // The temporary file sits beside the destination, so putting it in place is a rename.
    std::wstring temporary;
    Handle out(INVALID_HANDLE_VALUE);
    // CREATE_NEW never opens an existing file, so a name already taken is retried with the tick
    // count plus the attempt number; for example, process 0x1a4 tries "x.1a4-5f3e.tmp", then
    // "x.1a4-5f3f.tmp", up to 100 names. Any other error ends the copy at once.
    for (unsigned attempt = 0; attempt < 100 && !out.Valid(); ++attempt) {
        wchar_t suffix[40];
        std::swprintf(suffix, 40, L".%lx-%lx.tmp", GetCurrentProcessId(), GetTickCount() + attempt);
        temporary = destination + suffix;
        out.Reset(
            CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out.Valid() && GetLastError() != ERROR_FILE_EXISTS) return Fail(error, GetLastError());
    }
    if (!out.Valid()) return Fail(error, ERROR_FILE_EXISTS);

    DWORD failure = 0;
    std::vector<char> block(16384);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in.Get(), block.data(), DWORD(block.size()), &got, nullptr)) {
            failure = GetLastError();
            break;
        }
        if (got == 0) break;
        DWORD put = 0;
        if (!WriteFile(out.Get(), block.data(), got, &put, nullptr) || put != got) {
            // A write that reports success but writes fewer bytes leaves no error code, so
            // ERROR_WRITE_FAULT is reported.
            failure = put != got && GetLastError() == 0 ? ERROR_WRITE_FAULT : GetLastError();
            break;
        }
    }
    if (!failure) {
        // The date goes on last: a write after it would set the time anew.
        const FILETIME stamp = AtDosResolution(written);
        if (!SetFileTime(out.Get(), nullptr, nullptr, &stamp)) failure = GetLastError();
    }
    // On the disk before the rename, so a power cut after it leaves the old backup or the whole copy.
    if (!failure && !FlushFileBuffers(out.Get())) failure = GetLastError();
    // Close runs even after a failure, but its own error counts only when nothing failed before.
    if (!out.Close() && !failure) failure = GetLastError();
    if (!failure &&
        !MoveFileExW(temporary.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        failure = GetLastError();
    // Any failure removes the temporary file and reports the first error.
    if (failure) {
        DeleteFileW(temporary.c_str());
        return Fail(error, failure);
    }
    return true;
}

bool SetCurrentDir(const std::wstring& dir) {
    return !dir.empty() && SetCurrentDirectoryW(dir.c_str()) != 0;
}

// The first call returns the length with the terminator and the second without it: "C:\work" gives
// 8, then 7. A second result not below the first, as when the folder changed to a longer one in
// between, gives an empty text.
std::wstring CurrentDir() {
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return {};
    std::wstring dir(n, L'\0');
    const DWORD got = GetCurrentDirectoryW(n, dir.data());
    dir.resize(got < n ? got : 0);
    return dir;
}

} // namespace kovalt::win32
