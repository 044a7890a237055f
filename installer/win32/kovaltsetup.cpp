// kovaltsetup.exe: the part of setupkovalt05.exe that NSIS's own commands do not do safely. The
// installer unpacks it into its temporary folder and runs it:
//
//   kovaltsetup install DIR RELEASE     waits for the bars running from DIR, then swaps the staged
//                                       files of DIR\.kovalt05-new into DIR
//   kovaltsetup log DIR TEXT            appends "dd.mm.yyyy hh:nn:ss - TEXT" to DIR\updlog\kovalt05.log
//
// install prints one line per step (the installer's details) and ends with 0 (installed, no bar was
// running), 10 (installed, a bar was running there: the installer starts it again), 3 (a file stayed
// locked or could not be replaced: DIR holds the previous program, whole) or 2 (anything else, DIR
// unchanged). Its last line is the reason for the update log.
//
// The swap: every file of the previous program that the new one replaces, and every file of the
// previous list that the new one no longer has, moves into DIR\.kovalt05-old, then the staged files
// move in; any failure moves everything back. The journal DIR\.kovalt05-old\swap.lst lists what was
// moved, so a run that was killed half-way is undone by the next one before it starts.
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

const wchar_t* const kStage = L".kovalt05-new";
const wchar_t* const kBackup = L".kovalt05-old";
const wchar_t* const kJournal = L"swap.lst";
const wchar_t* const kList = L"setupkovalt05.lst";
const wchar_t* const kProgram = L"kovalt05.exe";

std::wstring g_reason; // the last reason printed, for the update log

void Say(const std::wstring& line) {
    g_reason = line;
    // In the 8-bit code page, which nsExec reads back into the installer's details and messages.
    const int n = WideCharToMultiByte(CP_ACP, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_ACP, 0, line.c_str(), -1, bytes.data(), n, nullptr, nullptr);
    bytes += "\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

std::wstring Lower(std::wstring s) {
    CharLowerBuffW(s.data(), DWORD(s.size()));
    return s;
}

std::wstring WithSlash(std::wstring dir) {
    if (!dir.empty() && dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
    return dir;
}

std::wstring ErrorText(DWORD code) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring s = text ? text : L"";
    if (text) LocalFree(text);
    while (!s.empty() && (s.back() == L'\r' || s.back() == L'\n' || s.back() == L' ' || s.back() == L'.'))
        s.pop_back();
    return s + L" (" + std::to_wstring(code) + L")";
}

// The folders of relative up to its last backslash, made below root.
bool MakeParents(const std::wstring& root, const std::wstring& relative) {
    for (size_t at = relative.find(L'\\'); at != std::wstring::npos; at = relative.find(L'\\', at + 1)) {
        const std::wstring dir = root + relative.substr(0, at);
        if (!CreateDirectoryW(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return true;
}

void Files(const std::wstring& root, const std::wstring& sub, std::vector<std::wstring>& out) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((root + sub + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            Files(root, sub + name + L"\\", out);
        else
            out.push_back(sub + name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

bool ReadLines(const std::wstring& path, std::vector<std::wstring>& lines) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string bytes;
    char block[4096];
    DWORD got = 0;
    while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0)
        bytes.append(block, got);
    CloseHandle(file);
    const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring text(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), text.data(), n);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return true;
}

// Through a temporary file in the same folder, then renamed over the old one.
bool WriteAtomic(const std::wstring& path, const std::string& bytes) {
    const std::wstring temp = path + L".tmp";
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size() &&
                    FlushFileBuffers(file);
    CloseHandle(file);
    if (!ok || !MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

std::string Utf8Lines(const std::vector<std::wstring>& lines) {
    std::string out;
    for (const std::wstring& line : lines) {
        const int n = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), int(line.size()), nullptr, 0, nullptr, nullptr);
        std::string b(n, '\0');
        WideCharToMultiByte(CP_UTF8, 0, line.c_str(), int(line.size()), b.data(), n, nullptr, nullptr);
        out += b + "\r\n";
    }
    return out;
}

// The bars running from dir: kovalt05.exe processes whose program file is dir\kovalt05.exe.
int RunningBars(const std::wstring& dir) {
    const std::wstring wanted = Lower(dir + kProgram);
    int count = 0;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snap, &entry); more; more = Process32NextW(snap, &entry)) {
        if (Lower(entry.szExeFile) != kProgram) continue;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process) continue;
        wchar_t path[MAX_PATH * 2];
        DWORD size = MAX_PATH * 2;
        if (QueryFullProcessImageNameW(process, 0, path, &size) && Lower(path) == wanted) ++count;
        CloseHandle(process);
    }
    CloseHandle(snap);
    return count;
}

void RemoveTree(const std::wstring& root) {
    std::vector<std::wstring> files;
    Files(WithSlash(root), L"", files);
    for (const std::wstring& f : files)
        DeleteFileW((WithSlash(root) + f).c_str());
    // Folders deepest first: each pass removes the empty ones.
    for (int pass = 0; pass < 8; ++pass) {
        WIN32_FIND_DATAW data;
        std::vector<std::wstring> stack{WithSlash(root)};
        std::vector<std::wstring> dirs;
        while (!stack.empty()) {
            const std::wstring d = stack.back();
            stack.pop_back();
            dirs.push_back(d);
            HANDLE find = FindFirstFileW((d + L"*").c_str(), &data);
            if (find == INVALID_HANDLE_VALUE) continue;
            do {
                const std::wstring name = data.cFileName;
                if (name != L"." && name != L".." && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    stack.push_back(d + name + L"\\");
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        for (auto it = dirs.rbegin(); it != dirs.rend(); ++it)
            RemoveDirectoryW(it->c_str());
        if (GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    }
}

struct Swap {
    std::wstring dir, stage, backup;
    std::vector<std::wstring> moved;  // files of the previous program now in backup
    std::vector<std::wstring> placed; // staged files now in dir

    bool Journal() const { return WriteAtomic(backup + kJournal, Utf8Lines(moved)); }

    // Everything back as it was: the new files out, the old ones in. Gives false when a file stays.
    bool Undo() {
        bool whole = true;
        for (auto it = placed.rbegin(); it != placed.rend(); ++it)
            if (!MoveFileExW((dir + *it).c_str(), (stage + *it).c_str(), MOVEFILE_REPLACE_EXISTING)) whole = false;
        placed.clear();
        for (auto it = moved.rbegin(); it != moved.rend(); ++it)
            if (!MoveFileExW((backup + *it).c_str(), (dir + *it).c_str(), MOVEFILE_REPLACE_EXISTING)) whole = false;
        if (whole) {
            moved.clear();
            // Only the journal and empty folders are left there.
            RemoveTree(backup.substr(0, backup.size() - 1));
        }
        return whole;
    }
};

// A run killed during its swap left a journal: the files it names go back first.
bool Recover(const std::wstring& dir) {
    const std::wstring backup = dir + kBackup + L"\\";
    std::vector<std::wstring> moved;
    if (!ReadLines(backup + kJournal, moved)) {
        RemoveTree(dir + kBackup);
        return true;
    }
    Say(L"Obnovuji předchozí verzi po přerušené instalaci");
    for (const std::wstring& f : moved)
        if (GetFileAttributesW((backup + f).c_str()) != INVALID_FILE_ATTRIBUTES &&
            !MoveFileExW((backup + f).c_str(), (dir + f).c_str(), MOVEFILE_REPLACE_EXISTING)) {
            Say(L"Soubor " + dir + f + L" nelze obnovit: " + ErrorText(GetLastError()));
            return false;
        }
    RemoveTree(dir + kBackup);
    return true;
}

// "yyyy-mm-dd hh:nn:ss" as the local time the bar reads back from the file's date.
bool SetRelease(const std::wstring& path, const std::wstring& release) {
    SYSTEMTIME local{};
    if (swscanf(release.c_str(), L"%hu-%hu-%hu %hu:%hu:%hu", &local.wYear, &local.wMonth, &local.wDay, &local.wHour,
                &local.wMinute, &local.wSecond) != 6)
        return false;
    FILETIME localTime, utc;
    // The inverse of the reading's FileTimeToLocalFileTime, so the date reads back exactly.
    if (!SystemTimeToFileTime(&local, &localTime) || !LocalFileTimeToFileTime(&localTime, &utc)) return false;
    HANDLE file =
        CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool ok = SetFileTime(file, nullptr, nullptr, &utc);
    CloseHandle(file);
    return ok;
}

DWORD WaitSeconds() {
    wchar_t value[32];
    const DWORD n = GetEnvironmentVariableW(L"KOVALT_SETUP_WAIT_SECONDS", value, 32);
    if (n > 0 && n < 32) {
        const long v = wcstol(value, nullptr, 10);
        if (v >= 0 && v <= 600) return DWORD(v);
    }
    return 60;
}

int Install(const std::wstring& dirArg, const std::wstring& release) {
    const std::wstring dir = WithSlash(dirArg);
    if (!Recover(dir)) return 3;
    Swap swap{dir, dir + kStage + L"\\", dir + kBackup + L"\\", {}, {}};
    std::vector<std::wstring> staged;
    Files(swap.stage, L"", staged);
    if (staged.empty()) {
        Say(L"Instalace nenašla své soubory v " + swap.stage);
        return 2;
    }
    std::vector<std::wstring> previous;
    ReadLines(dir + kList, previous);

    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(WaitSeconds()) * 1000;
    bool barWasRunning = false;
    if (RunningBars(dir) > 0) {
        barWasRunning = true;
        Say(L"Čekám na ukončení programu Kovalt05");
        while (RunningBars(dir) > 0) {
            if (GetTickCount64() >= deadline) {
                Say(L"Program Kovalt05 v " + dir + L" stále běží");
                return 3;
            }
            Sleep(200);
        }
    }

    // The files to move aside: those replaced and those the new release no longer has.
    std::vector<std::wstring> aside;
    for (const std::wstring& f : staged)
        if (GetFileAttributesW((dir + f).c_str()) != INVALID_FILE_ATTRIBUTES) aside.push_back(f);
    for (const std::wstring& f : previous) {
        bool kept = false;
        for (const std::wstring& s : staged)
            kept = kept || Lower(s) == Lower(f);
        if (!kept && GetFileAttributesW((dir + f).c_str()) != INVALID_FILE_ATTRIBUTES) aside.push_back(f);
    }

    // A file still held by another program (Windows keeps a running program's files locked) is
    // tried again until the bound, the previous program put back whole between the attempts.
    std::wstring failure;
    for (;;) {
        failure.clear();
        if (!CreateDirectoryW(swap.backup.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            failure = L"Nelze vytvořit složku " + swap.backup + L": " + ErrorText(GetLastError());
        }
        for (const std::wstring& f : aside) {
            if (!failure.empty()) break;
            swap.moved.push_back(f);
            // The journal names the file before it moves: a kill in between leaves nothing unnamed.
            if (!MakeParents(swap.backup, f) || !swap.Journal()) {
                swap.moved.pop_back();
                failure = L"Nelze zapsat " + swap.backup + kJournal + L": " + ErrorText(GetLastError());
            } else if (!MoveFileExW((dir + f).c_str(), (swap.backup + f).c_str(), MOVEFILE_REPLACE_EXISTING)) {
                const DWORD code = GetLastError();
                swap.moved.pop_back();
                failure = L"Soubor " + dir + f + L" je používán jiným programem: " + ErrorText(code);
            }
        }
        for (const std::wstring& f : staged) {
            if (!failure.empty()) break;
            if (!MakeParents(dir, f) || !MoveFileExW((swap.stage + f).c_str(), (dir + f).c_str(), 0)) {
                failure = L"Soubor " + dir + f + L" nelze nahradit: " + ErrorText(GetLastError());
                break;
            }
            swap.placed.push_back(f);
        }
        if (failure.empty()) break;
        if (!swap.Undo()) {
            Say(failure);
            Say(L"Předchozí verzi nelze úplně obnovit; obnoví ji příští spuštění instalace");
            return 3;
        }
        if (GetTickCount64() >= deadline) {
            Say(failure);
            return 3;
        }
        Sleep(500);
    }

    if (!SetRelease(dir + kProgram, release)) Say(L"Datum souboru " + dir + kProgram + L" nelze nastavit");
    if (!WriteAtomic(dir + kList, Utf8Lines(staged))) Say(L"Seznam souborů " + dir + kList + L" nelze zapsat");
    // Done: the previous program and the journal go.
    RemoveTree(dir + kBackup);
    RemoveTree(dir + kStage);
    Say(L"Nainstalováno " + std::to_wstring(staged.size()) + L" souborů");
    return barWasRunning ? 10 : 0;
}

// The update log's own rules: its encoding as read (byte-order mark), else the 8-bit code page.
int Log(const std::wstring& dirArg, const std::wstring& text) {
    const std::wstring dir = WithSlash(dirArg);
    const std::wstring folder = dir + L"updlog";
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return 2;
    const std::wstring path = folder + L"\\kovalt05.log";
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char block[4096];
        DWORD got = 0;
        while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0)
            bytes.append(block, got);
        CloseHandle(file);
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t stamp[64];
    swprintf(stamp, 64, L"%02u.%02u.%04u %02u:%02u:%02u - ", now.wDay, now.wMonth, now.wYear, now.wHour, now.wMinute,
             now.wSecond);
    const std::wstring line = stamp + text + L"\r\n";
    // A last line without its line end gets one first.
    const bool utf16 = bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE;
    if (utf16) {
        if (bytes.size() >= 4 && !(bytes[bytes.size() - 2] == '\n' && bytes[bytes.size() - 1] == 0))
            bytes.append("\r\0\n\0", 4);
        bytes.append(reinterpret_cast<const char*>(line.data()), line.size() * 2);
    } else {
        const bool utf8 = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
        const UINT page = utf8 ? CP_UTF8 : CP_ACP;
        if (!bytes.empty() && bytes.back() != '\n' && !(utf8 && bytes.size() == 3)) bytes += "\r\n";
        const int n = WideCharToMultiByte(page, 0, line.c_str(), int(line.size()), nullptr, 0, nullptr, nullptr);
        std::string b(n, '\0');
        WideCharToMultiByte(page, 0, line.c_str(), int(line.size()), b.data(), n, nullptr, nullptr);
        bytes += b;
    }
    return WriteAtomic(path, bytes) ? 0 : 2;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"install") {
        const int code = Install(argv[2], argv[3]);
        // The installer reads the reason from the last line.
        if (code == 2 || code == 3) Say(g_reason);
        return code;
    }
    if (argc == 4 && std::wstring(argv[1]) == L"log") return Log(argv[2], argv[3]);
    Say(L"usage: kovaltsetup install DIR RELEASE | log DIR TEXT");
    return 2;
}
