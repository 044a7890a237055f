// kovalt05-admin: the bar's settings, servers, modules and update check from the command line.
#include "commands.h"
#include "output.h"

#include "servers/connection.h"
#include "util/fileutil.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

using namespace kovalt::admin;

namespace {

// The help text printed by main; chopped(1) there drops the raw string's final newline.
const char* const kHelp = R"(Usage: kovalt05-admin [--dir DIR] COMMAND [ARGUMENTS]

Looks after a Kovalt05 program directory: the database servers of kovalt05.ini,
the module list moduly.ini and the update check. Output is UTF-8, one item per
line, fields separated by TAB.

Commands:
  servers              the server tiles of server mode: number, name, address
                       line, active or inactive
  activate NAME [--test]
                       makes the server NAME (exact spelling) the active one in
                       kovalt05.ini, as a double click in server mode does;
                       with --test the connection test follows
  label                the server label of the connection notice
  test-connection      connects to the active server: OK, or the client
                       library's error number and text
  modules              the modules as module mode shows them: slot, name,
                       command, description; a section left out as
                       "-", its number and why
  check-update         asks the update server: local version, remote version,
                       outcome N, E or A with the reason; downloads into a
                       temporary folder only and changes no file of DIR;
                       with FTPkey also the signature: ok, missing, bad or
                       not required, with the reason
  keygen FILE          writes a new secret signing key to FILE (never over an
                       existing file; readable by its owner only) and prints
                       the FTPkey line for kovalt05.ini
  sign --key FILE RELEASE
                       signs RELEASE/setupkovalt05.exe for the version of
                       RELEASE/setupkovalt05.ver and writes
                       RELEASE/setupkovalt05.sig
  publish [--key FILE] --program PROGRAM --installer INSTALLER --out DIR
                       writes a release into DIR: INSTALLER as
                       setupkovalt05.exe, setupkovalt05.ver announcing the
                       date of PROGRAM (as the bar reads its own) and, with
                       --key, setupkovalt05.sig; refuses a release not newer
                       than the one in DIR; prints what to upload

Options:
  --dir DIR            the program directory (default: the folder of this
                       program)
  --test               with activate: test the connection afterwards
  --key FILE           with sign and publish: the secret key file of keygen
  --program FILE       with publish: the release's kovalt05.exe
  --installer FILE     with publish: the release's setupkovalt05.exe
  --out DIR            with publish: the release folder
  -h, --help           this text

Exit status: 0 success, 1 the checked thing fails (connection, update server),
2 bad usage or a file that cannot be read or written; the reason goes to
standard error.
)";

// What Parse hands to Run. An empty string means the option was not given, because Parse refuses
// each of these options when it is given with an empty value.
struct Invocation {
    QString command;
    QStringList arguments;
    QString dir;
    QString key;
    QString program;
    QString installer;
    QString out;
    bool test = false;
    bool help = false;
};

Invocation Parse(const QStringList& args) {
    QCommandLineParser parser;
    // With this mode a single dash works like two, so -dir DIR is read as --dir DIR.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption dirOption(QStringLiteral("dir"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption testOption(QStringLiteral("test"));
    const QCommandLineOption keyOption(QStringLiteral("key"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption programOption(QStringLiteral("program"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption installerOption(QStringLiteral("installer"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption outOption(QStringLiteral("out"), QString(), QStringLiteral("DIR"));
    parser.addOptions({dirOption, testOption, keyOption, programOption, installerOption, outOption, helpOption});
    // A parse error, such as an unknown option or a missing value, becomes a UsageError and so
    // exit 2 with the help hint.
    if (!parser.parse(args)) throw UsageError(parser.errorText());

    Invocation call;
    call.help = parser.isSet(helpOption);
    call.test = parser.isSet(testOption);
    // value() would quietly return the last of several values; counting them first turns a
    // repeated --dir into an error instead.
    if (parser.values(dirOption).size() > 1) throw UsageError(QStringLiteral("--dir is given more than once"));
    call.dir = parser.value(dirOption);
    // Refusing --dir "" keeps an empty dir meaning "not given", which ProgramDirectory relies on
    // to fall back to the default folder.
    if (parser.isSet(dirOption) && call.dir.isEmpty()) throw UsageError(QStringLiteral("--dir needs a directory"));
    if (parser.values(keyOption).size() > 1) throw UsageError(QStringLiteral("--key is given more than once"));
    call.key = parser.value(keyOption);
    if (parser.isSet(keyOption) && call.key.isEmpty()) throw UsageError(QStringLiteral("--key needs a file"));
    // The same checks as for --dir and --key, applied to the three publish options; the error
    // names the option, for example "--out is given more than once".
    const auto single = [&](const QCommandLineOption& option, QString* value) {
        const QString name = QStringLiteral("--") + option.names().first();
        if (parser.values(option).size() > 1) throw UsageError(name + QStringLiteral(" is given more than once"));
        *value = parser.value(option);
        if (parser.isSet(option) && value->isEmpty()) throw UsageError(name + QStringLiteral(" needs a value"));
    };
    single(programOption, &call.program);
    single(installerOption, &call.installer);
    single(outOption, &call.out);
    QStringList positional = parser.positionalArguments();
    // Help is answered before any command check, so --help with or without a command prints the
    // text. Option errors found above still win over --help.
    if (call.help) return call;
    if (positional.isEmpty()) throw UsageError(QStringLiteral("no command given"));
    call.command = positional.takeFirst();
    call.arguments = positional;

    // Commands that take neither arguments nor their own options.
    static const QStringList plain{QStringLiteral("servers"), QStringLiteral("label"),
                                   QStringLiteral("test-connection"), QStringLiteral("modules"),
                                   QStringLiteral("check-update")};
    // keygen and sign work on the publisher's files, not on a program directory.
    const bool publish = call.command == QStringLiteral("publish");
    // Commands that handle the publisher's files; Run sends them off before a program directory is
    // resolved.
    const bool publishing =
        call.command == QStringLiteral("keygen") || call.command == QStringLiteral("sign") || publish;
    if (call.command == QStringLiteral("activate")) {
        if (call.arguments.size() != 1) throw UsageError(QStringLiteral("activate needs exactly one server name"));
    } else if (call.command == QStringLiteral("keygen")) {
        if (call.arguments.size() != 1) throw UsageError(QStringLiteral("keygen needs exactly one file name"));
    } else if (call.command == QStringLiteral("sign")) {
        if (call.arguments.size() != 1) throw UsageError(QStringLiteral("sign needs exactly one release folder"));
        if (call.key.isEmpty()) throw UsageError(QStringLiteral("sign needs --key FILE"));
    } else if (publish) {
        if (!call.arguments.isEmpty()) throw UsageError(QStringLiteral("publish takes no arguments, only options"));
        // Each required publish option is checked in turn; the first empty one names itself, for
        // example "publish needs --out DIR".
        for (const auto& [value, name] :
             {std::pair{call.program, "--program FILE"}, std::pair{call.installer, "--installer FILE"},
              std::pair{call.out, "--out DIR"}})
            if (value.isEmpty()) throw UsageError(QStringLiteral("publish needs ") + QString::fromLatin1(name));
    } else if (plain.contains(call.command)) {
        if (!call.arguments.isEmpty()) throw UsageError(QStringLiteral("%1 takes no arguments").arg(call.command));
    } else {
        throw UsageError(QStringLiteral("unknown command \"%1\"").arg(call.command));
    }
    // Option checks come after the command check, so an unknown command is reported before a
    // misplaced option.
    if (call.test && call.command != QStringLiteral("activate"))
        throw UsageError(QStringLiteral("--test applies only to activate"));
    if (!call.key.isEmpty() && call.command != QStringLiteral("sign") && !publish)
        throw UsageError(QStringLiteral("--key applies only to sign and publish"));
    if (!publish && (!call.program.isEmpty() || !call.installer.isEmpty() || !call.out.isEmpty()))
        throw UsageError(QStringLiteral("--program, --installer and --out apply only to publish"));
    if (publishing && !call.dir.isEmpty())
        throw UsageError(QStringLiteral("--dir does not apply to %1").arg(call.command));
    return call;
}

// The program directory with its trailing separator; throws when it is not a directory.
QString ProgramDirectory(const QString& given) {
    // No --dir: the folder of this program, as ProgramDir gives it.
    if (given.isEmpty()) return kovalt::ProgramDir();
    const QFileInfo info(given);
    if (!info.isDir())
        throw kovalt::Error(QStringLiteral("program directory not found: %1").arg(QDir::toNativeSeparators(given)));
    // The override lets code that asks ProgramDir itself, rather than taking dir, see the chosen
    // folder. Returning ProgramDir keeps the same form, trailing separator included, as the
    // default case.
    kovalt::SetProgramDirOverride(QDir::toNativeSeparators(info.absoluteFilePath()));
    return kovalt::ProgramDir();
}

// keygen, sign and publish return before ProgramDirectory, so they work without a program
// directory. The final call needs no test because Parse has already accepted only the known
// commands.
int Run(const Invocation& call) {
    if (call.command == QStringLiteral("keygen")) return KeyGen(call.arguments.first());
    if (call.command == QStringLiteral("sign")) return Sign(call.key, call.arguments.first());
    if (call.command == QStringLiteral("publish")) return Publish(call.key, call.program, call.installer, call.out);
    const QString dir = ProgramDirectory(call.dir);
    if (call.command == QStringLiteral("servers")) return Servers(dir);
    if (call.command == QStringLiteral("activate")) return Activate(dir, call.arguments.first(), call.test);
    if (call.command == QStringLiteral("label")) return Label(dir);
    if (call.command == QStringLiteral("test-connection")) return TestConnection(dir);
    if (call.command == QStringLiteral("modules")) return Modules(dir);
    return CheckUpdate(dir);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kovalt05-admin"));
    const QString prefix = QStringLiteral("kovalt05-admin: ");
    try {
        // arguments() still holds the program name first, which QCommandLineParser::parse expects
        // and leaves out of the positional arguments.
        const Invocation call = Parse(QCoreApplication::arguments());
        if (call.help) {
            PrintLine(QString::fromUtf8(kHelp).chopped(1));
            return ExitOk;
        }
        const int rc = Run(call);
        // A connection attempt given up on may still be inside the client library: its exit
        // handlers must not run under it.
        if (kovalt::ConnectionThreadInLibrary()) {
            // _Exit skips exit handlers and static destructors, and it does not flush C streams,
            // so everything buffered is flushed by hand first.
            std::fflush(nullptr);
            std::_Exit(rc);
        }
        return rc;
    } catch (const UsageError& e) {
        // Only a usage error adds the hint to the help; every error branch exits with status 2.
        PrintError(prefix + e.message());
        PrintError(QStringLiteral("Try 'kovalt05-admin --help'."));
        return ExitUsage;
    } catch (const kovalt::Error& e) {
        PrintError(prefix + e.message());
        return ExitUsage;
    } catch (const std::exception& e) {
        // Any other standard exception, for example one from a library, is reported with the same
        // prefix and exit status.
        PrintError(prefix + QString::fromUtf8(e.what()));
        return ExitUsage;
    }
}
