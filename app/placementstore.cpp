/*
 * Stores the window's place and its appearance as keys of an INI file beside the program, whose
 * name follows the program's file name unless one is set. RestorePosition reads the normal
 * rectangle, preferring keys tagged with the screen's resolution, and returns a place only when
 * the stored pixels-per-inch matches. It must run before SavePosition, which writes nothing until
 * then. The close, session-end and destroy paths wrap the writes and turn a failed write into a
 * message handed out at most once per store.
 */
#include "app/placementstore.h"

#include "app/windowmath.h"

#include "util/error.h"
#include "util/fileutil.h"
#include "util/ini.h"
#include "util/programfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace kovalt {

namespace {

const QString kSection = PlacementKeys::Section();

// Gives e.g. "10,20,310,120".
QString FourNumbers(int a, int b, int c, int d) {
    return QStringLiteral("%1,%2,%3,%4").arg(a).arg(b).arg(c).arg(d);
}

// Words separated by commas or blanks; a run of separators counts as one.
QStringList Words(const QString& text) {
    QStringList words;
    QString word;
    for (const QChar c : text) {
        if (c == u',' || c == u' ') {
            // "10, 20,,30" yields "10", "20" and "30".
            if (!word.isEmpty()) words.append(word);
            word.clear();
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty()) words.append(word);
    return words;
}

// A missing word, or one that is not a whole number, gives def.
int WordAt(const QStringList& words, int index, int def) {
    if (index >= words.size()) return def;
    bool ok = false;
    const int value = words[index].toInt(&ok);
    return ok ? value : def;
}

} // namespace

PlacementRecord RecordOf(const WindowSnapshot& window) {
    PlacementRecord record;
    // showCmd becomes 2 for minimised and 3 for maximised; otherwise it keeps the record's
    // default.
    if (window.state & Qt::WindowMinimized)
        record.showCmd = 2;
    else if (window.state & Qt::WindowMaximized)
        record.showCmd = 3;
    const QRect& g = window.normalGeometry;
    record.left = g.x();
    record.top = g.y();
    // Right and bottom lie one past the rectangle: x 100 and width 200 give left 100 and right
    // 300.
    record.right = g.x() + g.width();
    record.bottom = g.y() + g.height();
    return record;
}

QString ScreenSuffix(QSize screen) {
    // A 1920x1080 screen gives "(1920x1080)", which is appended to key names.
    return QStringLiteral("(%1x%2)").arg(screen.width()).arg(screen.height());
}

int OpacityFromStored(int stored) {
    // Only the low byte is kept: 255 stays 255, and 300 becomes 44.
    return stored & 0xFF;
}

QString StoreFileName(const QString& programFileName) {
    const qsizetype dot = programFileName.lastIndexOf(u'.');
    const qsizetype slash = std::max(programFileName.lastIndexOf(u'/'), programFileName.lastIndexOf(u'\\'));
    // A dot only counts after the last slash: "C:/a.b/prog" gives "C:/a.b/prog.INI", and
    // "kovalt05.exe" gives "kovalt05.INI".
    const QString base = dot > slash ? programFileName.left(dot) : programFileName;
    return base + QStringLiteral(".INI");
}

QString ResolveStorePath(const QString& dir, const QString& storeFileName) {
    const qsizetype dot = storeFileName.lastIndexOf(u'.');
    const QString preferred = (dot >= 0 ? storeFileName.left(dot) : storeFileName) + QStringLiteral(".ini");
    // The lower-case ".ini" name is tried first, then the given name as written.
    if (FileExists(InDir(dir, preferred))) return InDir(dir, preferred);
    if (FileExists(InDir(dir, storeFileName))) return InDir(dir, storeFileName);
    const QStringList names = QDir(dir.isEmpty() ? QStringLiteral(".") : dir)
                                  .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // Next comes any file whose name matches regardless of case; with none, the lower-case name is
    // the path for a new file.
    for (const QString& name : names) {
        if (name.compare(storeFileName, Qt::CaseInsensitive) == 0) return InDir(dir, name);
    }
    return InDir(dir, preferred);
}

PlacementStore::PlacementStore() = default;

PlacementStore::PlacementStore(QString programDir, QString programFileName)
    : m_programDir(std::move(programDir)), m_programFileName(std::move(programFileName)) {
    // The directory is kept with a trailing separator.
    if (!m_programDir.isEmpty() && !m_programDir.endsWith(u'/') && !m_programDir.endsWith(u'\\'))
        m_programDir += QDir::separator();
}

QString PlacementStore::DefaultFilePath() const {
    const QString dir = m_programDir.isEmpty() ? ProgramDir() : m_programDir;
    QString program = m_programFileName;
    // The program name falls back to the running executable's file name, then to
    // ProgramFiles::Program().
    if (program.isEmpty()) program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (program.isEmpty()) program = ProgramFiles::Program();
    return ResolveStorePath(dir, StoreFileName(program));
}

QString PlacementStore::FilePath() const {
    if (m_fileName.isEmpty()) return DefaultFilePath();
    // A relative file name is taken in the program directory; an absolute one is used as given.
    if (QDir::isRelativePath(m_fileName))
        return InDir(m_programDir.isEmpty() ? ProgramDir() : m_programDir, m_fileName);
    return m_fileName;
}

QString PlacementStore::Section() const {
    return m_sectionName.isEmpty() ? kSection : m_sectionName;
}

void PlacementStore::SetFileName(const QString& path) {
    m_fileName = path;
}

void PlacementStore::SetSectionName(const QString& section) {
    m_sectionName = section;
}

QString PlacementStore::ReadString(const QString& key, const QString& def) const {
    return IniFileReadString(FilePath(), Section(), key, def);
}

int PlacementStore::ReadInteger(const QString& key, int def) const {
    return IniFileReadInt(FilePath(), Section(), key, def);
}

void PlacementStore::WriteString(const QString& key, const QString& value) {
    const QString path = FilePath();
    try {
        IniFileWriteKey(path, Section(), key, value);
    } catch (const Error&) {
        // Any write Error is replaced by one naming the file's absolute path in native separators.
        throw Error(
            QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
    }
}

void PlacementStore::WriteInteger(const QString& key, int value) {
    WriteString(key, QString::number(value));
}

std::optional<QPoint> PlacementStore::RestorePosition(const WindowSnapshot& window) {
    std::optional<QPoint> result;
    // A negative FormVersion skips reading altogether, though saving is still enabled below.
    if (ReadInteger(PlacementKeys::FormVersion.Name(), PlacementKeys::FormVersion.def) >= 0) {
        const QString suffix = ScreenSuffix(window.screenSize);
        const auto readPair = [&](const TextKey& key) {
            const QString text = ReadString(key.Name() + suffix, key.Default());
            return text.isEmpty() ? ReadString(key.Name(), key.Default()) : text;
        };
        const PlacementRecord current = RecordOf(window);
        int left = current.left;
        int top = current.top;
        // The minimised and maximised positions have no use here, but their presence counts.
        bool found = !readPair(PlacementKeys::MinMaxPos).isEmpty();
        const QString norm = readPair(PlacementKeys::NormPos);
        if (!norm.isEmpty()) {
            const QStringList words = Words(norm);
            left = WordAt(words, 0, current.left);
            top = WordAt(words, 1, current.top);
            found = true;
        }
        // The window's own pixels-per-inch is the default, so a store without that key counts as a
        // match.
        if (found && ReadInteger(PlacementKeys::PixelsPerInch.Name(), window.pixelsPerInch) == window.pixelsPerInch) {
            // The bar cannot be resized by its border, so it keeps its current size. A place that
            // leaves part of the title strip off the screens (a monitor that is gone, another
            // resolution) is moved the least distance that shows the whole strip on one screen.
            const QRect stored(QPoint(left, top), window.normalGeometry.size());
            // A window of width 0 gets no place.
            if (window.normalGeometry.width() > 0) result = ReachablePlace(stored, window.screens);
        }
    }
    // Set even when nothing was found, so that later saves are allowed; a new save is then needed
    // before SaveOnDestroy skips.
    m_restored = true;
    m_saved = false;
    return result;
}

bool PlacementStore::SavePosition(const WindowSnapshot& window, bool destroying) {
    // Before RestorePosition nothing is written and false is returned.
    if (!m_restored) return false;
    const PlacementRecord record = RecordOf(window);
    const QString suffix = ScreenSuffix(window.screenSize);
    const QString minMax =
        FourNumbers(record.minPosition.x(), record.minPosition.y(), record.maxPosition.x(), record.maxPosition.y());
    const QString norm = FourNumbers(record.left, record.top, record.right, record.bottom);
    WriteInteger(PlacementKeys::FormVersion.Name(), 0);
    WriteInteger(PlacementKeys::Flags.Name(), record.flags);
    WriteInteger(PlacementKeys::ShowCmd.Name(), record.showCmd);
    WriteInteger(PlacementKeys::PixelsPerInch.Name(), window.pixelsPerInch);
    // Both the resolution-tagged and the plain keys are written, so a restore on a screen of
    // another size still finds the plain ones.
    WriteString(PlacementKeys::MinMaxPos.Name() + suffix, minMax);
    WriteString(PlacementKeys::MinMaxPos.Name(), minMax);
    WriteString(PlacementKeys::NormPos.Name() + suffix, norm);
    WriteString(PlacementKeys::NormPos.Name(), norm);
    // "1" only when called from SaveOnDestroy.
    WriteString(PlacementKeys::Visible.Name(), destroying ? QStringLiteral("1") : QStringLiteral("0"));
    m_saved = true;
    return true;
}

Appearance PlacementStore::ReadAppearance() const {
    Appearance appearance;
    appearance.opacity = OpacityFromStored(ReadInteger(PlacementKeys::AlphaBlendValue.Name(), kDefaultOpacity));
    appearance.textColour = ReadInteger(PlacementKeys::FontColor.Name(), kDefaultTextColour);
    return appearance;
}

bool PlacementStore::WriteAppearance(int opacity, int textColour) {
    // Writes nothing and gives false while m_appearanceApplied is unset.
    if (!m_appearanceApplied) return false;
    WriteInteger(PlacementKeys::AlphaBlendValue.Name(), opacity);
    WriteInteger(PlacementKeys::FontColor.Name(), textColour);
    return true;
}

QString PlacementStore::TakeFailure(const QString& message) {
    // After one message has been handed out, every later one gives an empty string.
    if (message.isEmpty() || m_failureReported) return {};
    m_failureReported = true;
    return message;
}

// The appearance is written even when saving the place failed; the first failure's message is the
// one reported.
CloseReport PlacementStore::CloseSequence(const WindowSnapshot& window, int opacity, int textColour) {
    CloseReport report;
    QString failure;
    try {
        report.positionSaved = SavePosition(window, false);
    } catch (const Error& e) {
        failure = e.message();
    }
    try {
        report.appearanceWritten = WriteAppearance(opacity, textColour);
    } catch (const Error& e) {
        if (failure.isEmpty()) failure = e.message();
    }
    report.failure = TakeFailure(failure);
    return report;
}

CloseReport PlacementStore::SaveOnSessionEnd(const WindowSnapshot& window) {
    CloseReport report;
    try {
        report.positionSaved = SavePosition(window, false);
    } catch (const Error& e) {
        report.failure = TakeFailure(e.message());
    }
    return report;
}

CloseReport PlacementStore::SaveOnDestroy(const WindowSnapshot& window) {
    CloseReport report;
    // Once a save has succeeded since the last restore, destroying writes nothing again.
    if (m_saved) return report;
    try {
        report.positionSaved = SavePosition(window, true);
    } catch (const Error& e) {
        report.failure = TakeFailure(e.message());
    }
    return report;
}

} // namespace kovalt
