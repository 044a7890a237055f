// StartProcess: the child gets exactly the command line given, the caller's current directory and
// environment, and the start-up flags of a bar start.
#include "util/win32/files.h"
#include "util/win32/process.h"
#include "winhelp.h"

#include <vector>

namespace {

using kovalt::test::KeepCurrentDir;
using kovalt::test::TempFolder;
using namespace kovalt::win32;

// What the child program writes to its report, in the order ReadReport reads it: command line,
// current directory, start-up flags, show-window value and the mark variable.
struct ChildReport {
    std::wstring commandLine, cwd;
    unsigned long flags = 0, show = 0;
    std::wstring mark;
};

std::optional<ChildReport> ReadReport(const std::wstring& path) {
    const auto bytes = kovalt::test::ReadBytes(path);
    // The report is UTF-16, so an odd byte count is no report. The first code unit is skipped, and
    // the rest is the text.
    if (!bytes || bytes->size() < 2 || bytes->size() % 2) return std::nullopt;
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes->data()) + 1, bytes->size() / 2 - 1);
    std::vector<std::wstring> lines;
    // Only lines ended by '\n' are collected, and any text after the last newline is dropped. So
    // each of the five lines must end with a newline, or the count check below fails.
    for (size_t start = 0, end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (lines.size() != 5) return std::nullopt;
    // Flags and show value are parsed as decimal. Text that is no number gives 0, which then fails
    // the test's comparisons rather than this parse.
    return ChildReport{lines[0], lines[1], std::wcstoul(lines[2].c_str(), nullptr, 10),
                       std::wcstoul(lines[3].c_str(), nullptr, 10), lines[4]};
}

std::wstring Child() {
    // The file name is appended directly, so ProgramFolder() must end with a path separator.
    return kovalt::test::ProgramFolder() + L"kovalt_childdump.exe";
}

// Sets a variable of this process for one test; the child inherits the whole environment.
class Variable {
public:
    Variable(const wchar_t* name, const std::wstring& value) : m_name(name) {
        // The child inherits the whole environment, so this is how the test hands it its output
        // path, mark and exit code.
        SetEnvironmentVariableW(name, value.c_str());
    }
    // Passing nullptr deletes the variable, so a value it had before the test is not put back.
    ~Variable() { SetEnvironmentVariableW(m_name, nullptr); }

private:
    // Only the pointer is kept, so the name must outlive the object. The string literals used here
    // do.
    const wchar_t* m_name;
};

struct StartCase {
    const char* name;
    std::wstring arguments; // after the program
    // With quoted false the path goes in bare, which only works while it holds no blank.
    bool quoted;            // the program's path in quotes
    bool hidden;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class ProcessStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(ProcessStart, ChildGetsCommandLineFolderEnvironmentAndFlags) {
    const StartCase& c = GetParam();
    TempFolder folder(L"kovalt-start");
    // A folder name beyond ASCII: the current directory goes over as UTF-16 too.
    const std::wstring work = folder / L"Účetnictví 2024";
    ASSERT_TRUE(CreateDirectoryW(work.c_str(), nullptr)) << kovalt::test::LastErrorText();
    const std::wstring out = folder / L"report.txt";
    Variable outVar(L"KOVALT_CHILD_OUT", out);
    // The tick count makes the value differ from run to run. The child's copy is compared in full
    // below against what this process holds.
    Variable mark(L"KOVALT_CHILD_MARK", L"značka-" + std::to_wstring(GetTickCount()));
    // The exitCode of 7 expected after the start comes through this variable.
    Variable exitVar(L"KOVALT_CHILD_EXIT", L"7");

    const std::wstring child = Child();
    // An unquoted path with a blank would be split at that blank by the child, so the Unquoted
    // case could not pass.
    ASSERT_EQ(child.find(L' '), std::wstring::npos) << "the unquoted case needs a path without blanks";
    // Each case's arguments carry their own leading blank. For Unquoted this gives the bare path
    // followed by " moduly.ini"; for ProgramOnly it gives the quoted path alone.
    const std::wstring commandLine = (c.quoted ? L"\"" + child + L"\"" : child) + c.arguments;

    KeepCurrentDir keep;
    // The child is to inherit this directory, whose name is not ASCII.
    ASSERT_TRUE(SetCurrentDir(work)) << kovalt::test::LastErrorText();
    // The second argument hides the window and the third makes the call wait for the child to end,
    // so its exit code can be read here.
    const StartOutcome outcome = StartProcess(commandLine, c.hidden, true);
    ASSERT_TRUE(outcome.started) << kovalt::test::LastErrorText(outcome.error);
    EXPECT_EQ(outcome.exitCode, 7u);

    const auto report = ReadReport(out);
    ASSERT_TRUE(report) << "the child wrote no report";
    // The child must see the command line unchanged, doubled blanks, quotes and backslashes
    // included.
    EXPECT_EQ(report->commandLine, commandLine);
    EXPECT_EQ(report->cwd, work);
    EXPECT_EQ(report->mark.substr(0, 7), L"značka-");
    wchar_t expectedMark[64];
    // The 64-character buffer holds "značka-" plus a tick count of at most ten digits.
    GetEnvironmentVariableW(L"KOVALT_CHILD_MARK", expectedMark, 64);
    EXPECT_EQ(report->mark, expectedMark);
    EXPECT_EQ(report->flags, kStartStartupFlags);
    // The raw flags are checked beside the named constant, so changing kStartStartupFlags alone
    // makes the test fail.
    EXPECT_EQ(report->flags, static_cast<unsigned long>(STARTF_USESHOWWINDOW | STARTF_FORCEONFEEDBACK));
    EXPECT_EQ(report->show, static_cast<unsigned long>(c.hidden ? SW_HIDE : SW_SHOWNORMAL));
}

// The last lambda names each instance by its case, e.g.
// Process/ProcessStart.ChildGetsCommandLineFolderEnvironmentAndFlags/Unquoted.
INSTANTIATE_TEST_SUITE_P(Process, ProcessStart,
                         ::testing::Values(StartCase{"ProgramOnly", L"", true, false},
                                           // Blanks, quotes and backslashes are the child's to split: none is changed.
                                           StartCase{"QuotesAndBlanks", LR"(  /V "a b"  c\"d e\\"  "")", true, false},
                                           StartCase{"Unquoted", L" moduly.ini", false, false},
                                           StartCase{"CzechHidden", L" \"Skladová evidence\" příliš žluťoučký kůň",
                                                     true, true}),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

TEST(Process, WithoutWaitReturnsWhileTheChildRuns) {
    TempFolder folder(L"kovalt-nowait");
    const std::wstring out = folder / L"report.txt";
    const std::wstring go = folder / L"go";
    Variable outVar(L"KOVALT_CHILD_OUT", out);
    Variable goVar(L"KOVALT_CHILD_GO", go);

    // The third argument, false, asks StartProcess not to wait for the child.
    const StartOutcome outcome = StartProcess(L"\"" + Child() + L"\" x", false, false);
    ASSERT_TRUE(outcome.started) << kovalt::test::LastErrorText(outcome.error);
    // The child waits for the go file, so a start that had waited would never have come back.
    EXPECT_EQ(GetFileAttributesW(out.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(kovalt::test::WriteBytes(go, "go"));
    int tenths = 200;
    // The loop polls up to 200 times, 100 ms apart. When the file appears, the check stops before
    // the decrement, so tenths stays at 0 or above. If all 200 tries pass, the last `tenths-- > 0`
    // sees 0 and leaves -1. For example, a report seen after three sleeps leaves 197.
    while (GetFileAttributesW(out.c_str()) == INVALID_FILE_ATTRIBUTES && tenths-- > 0)
        Sleep(100);
    ASSERT_GE(tenths, 0) << "the child did not report within 20 s";
    const auto report = ReadReport(out);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->commandLine, L"\"" + Child() + L"\" x");
}

TEST(Process, MissingProgramIsNotStarted) {
    TempFolder folder(L"kovalt-missing");
    // Windows answers a missing folder with ERROR_PATH_NOT_FOUND, Wine with ERROR_FILE_NOT_FOUND.
    const struct {
        std::wstring commandLine;
        // Two accepted codes per case, since the platforms answer a missing folder differently.
        // Where both are the same, only one value is possible.
        DWORD error, alsoError;
    } cases[] = {
        {L"\"" + (folder / L"nowhere.exe") + L"\" a", ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
        {L"kovalt-no-such-program-anywhere", ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
        {L"\"" + (folder / L"no folder\\x.exe") + L"\"", ERROR_PATH_NOT_FOUND, ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // Each failure shows the command line of the case it came from, in UTF-8.
        SCOPED_TRACE(kovalt::test::Utf8(c.commandLine));
        const StartOutcome outcome = StartProcess(c.commandLine, false, true);
        EXPECT_FALSE(outcome.started);
        EXPECT_TRUE(outcome.error == c.error || outcome.error == c.alsoError) << "error " << outcome.error;
    }
}

} // namespace
