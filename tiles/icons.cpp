#include "icons.h"
#include "modules/modulelist.h"
#include "tilewidgets.h"

#include "util/error.h"
#include "util/fileutil.h"
#include "util/strutil.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImageWriter>
#include <QTemporaryFile>

namespace kovalt {

namespace {
ShellIconSource& IconSourceOverride() {
    static ShellIconSource source;
    return source;
}

const QString IconFile = QStringLiteral("icn.ico");

std::optional<QByteArray> Encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) return std::nullopt;
    return bytes;
}
} // namespace

void SetShellIconSource(ShellIconSource source) {
    IconSourceOverride() = std::move(source);
}

std::optional<ShellIcon> ShellLargeIcon(const QString& path) {
    if (IconSourceOverride()) return IconSourceOverride()(path);
    // The highest ratio of all screens: the picture stays crisp wherever the bar goes.
    const qreal scale = qApp ? qMax(qreal(1), qApp->devicePixelRatio()) : qreal(1);
    return PlatformLargeIcon(path, scale);
}

int LogicalSide(const QImage& image) {
    return qRound(image.width() / image.devicePixelRatio());
}

namespace {
// What one program file gave during a build: its icon and both scratch files' contents.
struct TakenIcon {
    std::optional<ShellIcon> shell;
    std::optional<QByteArray> bmp;
    std::optional<QByteArray> ico;
};

QHash<QString, TakenIcon>* CurrentBuild = nullptr;
} // namespace

IconBuildCache::IconBuildCache() {
    if (!CurrentBuild) {
        CurrentBuild = new QHash<QString, TakenIcon>;
        m_owner = true;
    }
}

IconBuildCache::~IconBuildCache() {
    if (!m_owner) return;
    delete CurrentBuild;
    CurrentBuild = nullptr;
}

QString BitmapFileFor(const QString& iconame) {
    const qsizetype cut = qMax(iconame.lastIndexOf(u'/'), iconame.lastIndexOf(u'\\')) + 1;
    return iconame.left(cut) + ReplaceNoCase(iconame.mid(cut), QStringLiteral(".ico"), QStringLiteral(".bmp"));
}

namespace {
// The scratch files go to a new temporary file that is then renamed to a name nobody holds (the
// old file is deleted first): a link planted under the name is neither followed nor written
// through, and the rename replaces nothing, so no file system pushes the file to the disk. They
// are read back at once and need no sync to disk either.
void WriteScratchFile(const QString& path, const QByteArray& data) {
    QFile::remove(path);
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    QString reason;
    if (!file.open() || file.write(data) != data.size() || !file.flush())
        reason = file.errorString();
    else if (!file.rename(path))
        reason = file.errorString();
    else {
        file.setAutoRemove(false); // it now is the scratch file itself
        return;
    }
    throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
}
} // namespace

void RemoveIconScratchFiles(const QString& programDir) {
    const QString iconame = InDir(programDir, IconFile);
    QFile::remove(iconame);
    QFile::remove(BitmapFileFor(iconame));
}

IconScratchCleanup::~IconScratchCleanup() {
    RemoveIconScratchFiles(m_programDir);
}

IconOutcome TakeProgramIcon(const QString& command, const QString& iconame) {
    if (FileExists(iconame)) QFile::remove(iconame);
    const QString program = ProgramPathOf(command);
    if (!FileExists(program)) return {};
    // A replaced icon source (a test's desktop) is asked for every module.
    QHash<QString, TakenIcon>* const build = IconSourceOverride() ? nullptr : CurrentBuild;
    TakenIcon taken;
    if (build && build->contains(program)) {
        taken = build->value(program);
    } else {
        taken.shell = ShellLargeIcon(program);
        if (taken.shell && !taken.shell->icon.isNull()) {
            const ShellIcon& shell = *taken.shell;
            const QImage colour =
                shell.colour.isNull() ? shell.icon.convertToFormat(QImage::Format_RGB32) : shell.colour;
            taken.bmp = Encode(colour, "bmp");
            taken.ico = Encode(shell.icon, "ico");
        }
        if (build) build->insert(program, taken);
    }
    const std::optional<ShellIcon>& shell = taken.shell;
    if (!shell || shell->icon.isNull()) return {};
    IconOutcome outcome{shell->icon, false};
    const auto& bmp = taken.bmp;
    const auto& ico = taken.ico;
    if (!bmp || !ico) return outcome;
    try {
        WriteScratchFile(BitmapFileFor(iconame), *bmp);
        WriteScratchFile(iconame, *ico);
        outcome.inFiles = true;
    } catch (const Error&) {
        // A program directory that cannot be written still gives the icon, held in memory.
        QFile::remove(BitmapFileFor(iconame));
    }
    return outcome;
}

int FirstIconWidth(const TileList& list, const QString& programDir) {
    const QString iconame = InDir(programDir, IconFile);
    for (int j = 1; j <= qBound(0, int(list.view.Count), MaxTiles); ++j) {
        const IconOutcome outcome = TakeProgramIcon(list[j].command, iconame);
        if (outcome.inFiles && FileExists(iconame)) {
            // The files hold device pixels; the width is in the window's logical ones.
            QImage bitmap(BitmapFileFor(iconame), "bmp");
            bitmap.setDevicePixelRatio(outcome.image.devicePixelRatio());
            return LogicalSide(bitmap.isNull() ? outcome.image : bitmap);
        }
        if (outcome.Taken()) return LogicalSide(outcome.image);
    }
    return 0;
}

void MarkUnlaunchable(TileColumn& column, int j) {
    if (TileCaption* caption = column.controls[j].caption) {
        caption->setToolTip(QString());
        caption->setText(UnlaunchableCaption);
    }
    column.data.DisableLaunch(j);
}

bool SetTileIcon(TileColumn& column, int j, const QString& programDir) {
    const QString iconame = InDir(programDir, IconFile);
    const IconOutcome outcome = TakeProgramIcon(column.data[j].command, iconame);
    QImage picture;
    if (outcome.inFiles && FileExists(iconame)) {
        picture.load(iconame, "ico");
        picture.setDevicePixelRatio(outcome.image.devicePixelRatio());
        QFile::remove(iconame);
    }
    if (picture.isNull()) picture = outcome.image;
    if (picture.isNull()) {
        MarkUnlaunchable(column, j);
        return false;
    }
    if (TileImage* image = column.controls[j].image) image->SetPicture(picture);
    return true;
}

} // namespace kovalt
