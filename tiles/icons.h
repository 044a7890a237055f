#pragma once

#include "tilecolumn.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace kovalt {

/// Caption of a module tile whose icon could not be taken.
inline const QString UnlaunchableCaption = QStringLiteral("NELZE SPUSTIT");

/// The desktop's large icon of a file: the icon with its mask, and its colour bitmap without it.
struct ShellIcon {
    QImage icon;
    QImage colour;
};

/// The platform's large icon of an existing file (32 x 32 logical pixels off Windows), drawn for
/// the device pixel ratio scale: its images hold that many pixels per logical pixel and carry it as
/// their devicePixelRatio. A file that exists always gets one (its type's icon, or a generic
/// program icon, where the platform has none for the file); none for a missing file.
std::optional<ShellIcon> PlatformLargeIcon(const QString& path, qreal scale);
/// Replaces the platform's icon source; an empty function restores it. For tests.
using ShellIconSource = std::function<std::optional<ShellIcon>(const QString& path)>;
void SetShellIconSource(ShellIconSource source);
/// The icon source's icon of path, for the highest device pixel ratio of the screens.
std::optional<ShellIcon> ShellLargeIcon(const QString& path);

/// The side in logical pixels of an icon image.
int LogicalSide(const QImage& image);

#ifdef Q_OS_WIN
/// The icon's colour bitmap (HBITMAP), which then belongs to the caller; the mask is released.
/// 0 when the icon's information cannot be obtained. icon is an HICON.
void* IconColorBitmap(void* icon);
#endif

/// What one extraction gave: the icon, and whether it went through the temporary files.
struct IconOutcome {
    QImage image;
    bool inFiles = false;
    bool Taken() const { return !image.isNull(); }
};

/// The bitmap file beside an icon file: ".ico" becomes ".bmp" in the file name only.
QString BitmapFileFor(const QString& iconame);

/// While one lives (the first of nested ones counts), TakeProgramIcon asks the desktop for the icon of a program
/// file only once and gives the same icon for every further module of that file; the scratch files
/// are still written, and SetTileIcon still reads them back, for every module. For one build of the
/// column, where the same program usually stands behind many tiles. A source set with
/// SetShellIconSource is asked for every module all the same.
class IconBuildCache {
public:
    IconBuildCache();
    ~IconBuildCache();
    IconBuildCache(const IconBuildCache&) = delete;
    IconBuildCache& operator=(const IconBuildCache&) = delete;

private:
    bool m_owner = false;
};

/// Deletes the scratch files "icn.ico" and "icn.bmp" of the program directory.
void RemoveIconScratchFiles(const QString& programDir);

/// Deletes the scratch files when one build of the column ends, however it ends.
class IconScratchCleanup {
public:
    explicit IconScratchCleanup(QString programDir) : m_programDir(std::move(programDir)) {}
    ~IconScratchCleanup();
    IconScratchCleanup(const IconScratchCleanup&) = delete;
    IconScratchCleanup& operator=(const IconScratchCleanup&) = delete;

private:
    QString m_programDir;
};

/// Takes the icon of the program of command: deletes iconame, then writes the colour
/// bitmap to BitmapFileFor(iconame) and the icon to iconame, each through a new temporary file
/// renamed to a name nobody holds. When those files cannot be written
/// the icon is still given, in memory only.
IconOutcome TakeProgramIcon(const QString& command, const QString& iconame);

/// The icon width of the first module, in slot order, whose icon can be taken; 0 when none.
int FirstIconWidth(const TileList& list, const QString& programDir);

/// Fills the picture of slot j with its module's icon (removing "icn.ico" again), or marks the tile
/// unlaunchable. True when the picture holds an icon.
bool SetTileIcon(TileColumn& column, int j, const QString& programDir);

/// Tile j cannot start its module: caption "NELZE SPUSTIT", no hint, and no command for this run
/// (TileList::DisableLaunch); the heading and the description stay.
void MarkUnlaunchable(TileColumn& column, int j);

} // namespace kovalt
