// POSIX: the ANSI code page is Windows-1250, the suite's (win32/codepage_win.cpp takes the system's).
#include "../codepage.h"

namespace kovalt {

QString DecodeAnsi(const QByteArray& bytes) {
    return DecodeCp1250(bytes);
}
QByteArray EncodeAnsi(const QString& text) {
    return EncodeCp1250(text);
}

} // namespace kovalt
