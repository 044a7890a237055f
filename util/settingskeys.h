#pragma once

#include "ini.h"
#include "strutil.h"

#include <QString>
#include <QStringList>

namespace kovalt {

/// A key of an INI file with the default an absent key gives.
struct TextKey {
    const char16_t* name;
    const char16_t* def;
    QString Name() const { return QString::fromUtf16(name); }
    QString Default() const { return QString::fromUtf16(def); }
    QString Read(const QStringList& lines, const QString& section) const {
        return IniReadString(lines, section, Name(), Default());
    }
};
struct IntKey {
    const char16_t* name;
    int def;
    QString Name() const { return QString::fromUtf16(name); }
    int Read(const QStringList& lines, const QString& section) const { return IniReadInt(lines, section, Name(), def); }
};
struct BoolKey {
    const char16_t* name;
    bool def;
    QString Name() const { return QString::fromUtf16(name); }
    bool Read(const QStringList& lines, const QString& section) const {
        return IniReadBool(lines, section, Name(), def);
    }
};

/// Section [LogON] of "kovalt05.ini": every key the bar reads there, with its default. The database
/// keys belong to the active server block; the FTP keys follow the server blocks.
namespace LogOn {
inline QString Section() {
    return QStringLiteral("LogON");
}

/// How a reader of the file takes a line for the section line. The readers have always differed
/// here, and settings files in use rely on each rule; the line "[LogON]" alone meets all three.
enum class SectionLineRule {
    WholeLine, ///< server mode's extraction and the file rebuild: the whole line, upper-cased, is "[LOGON]"
    Prefix,    ///< the server label: the line begins with "[LogON]" in exactly this case
    Lookup,    ///< the key lookups: an INI section line named LogON in any case (IniSectionName)
};

inline bool IsSectionLine(const QString& line, SectionLineRule rule) {
    switch (rule) {
    case SectionLineRule::WholeLine:
        return UpperAscii(line) == QLatin1String("[LOGON]");
    case SectionLineRule::Prefix:
        return line.startsWith(QLatin1String("[LogON]"));
    case SectionLineRule::Lookup: {
        const auto name = IniSectionName(line);
        return name && name->compare(Section(), Qt::CaseInsensitive) == 0;
    }
    }
    return false;
}
inline constexpr TextKey IP{u"IP", u""};
inline constexpr TextKey User{u"User", u""};
inline constexpr TextKey Password{u"Password", u""};
inline constexpr TextKey Database{u"Database", u"kovalt"};
inline constexpr IntKey SQLport{u"SQLport", 3306};
inline constexpr TextKey FTP{u"FTP", u"ftp.trenix.cz"};
inline constexpr TextKey FTPuser{u"FTPuser", u"trenix"};
inline constexpr TextKey FTPpassword{u"FTPpassword", u"903168kwe"};
inline constexpr TextKey FTPport{u"FTPport", u"21"};
inline constexpr BoolKey FTPpassive{u"FTPpassive", true};
inline constexpr TextKey FTPdir{u"FTPdir", u"trenix/kovalt05"};
/// The publisher's public key; empty asks for no signature.
inline constexpr TextKey FTPkey{u"FTPkey", u""};
} // namespace LogOn

} // namespace kovalt
