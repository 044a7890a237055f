// The connection test of the active server block.
#include "app/unit3.h"

#include "servers/connection.h"
#include "util/fileutil.h"
#include "util/programfiles.h"
#include "util/settingskeys.h"

bool TForm3::TestCon()
{
    FormStorage1.SetFileName(kovalt::InDir(kovalt::ProgramDir(), kovalt::ProgramFiles::Settings()));
    FormStorage1.SetSectionName(kovalt::LogOn::Section());
    kovalt::DbSettings settings;
    try {
        settings = kovalt::ReadDbSettings(
            [this](const QString& key, const QString& def) { return FormStorage1.ReadString(key, def); },
            [this](const QString& key, int def) { return FormStorage1.ReadInteger(key, def); });
    } catch (...) {
        FormStorage1.SetSectionName(QString());
        FormStorage1.SetFileName(QString());
        throw;
    }
    FormStorage1.SetSectionName(QString());
    FormStorage1.SetFileName(QString());
    // The window goes on painting, moving and fading meanwhile; the handlers that would start
    // work ignore their clicks until the test has ended.
    m_testing = true;
    const bool connected = kovalt::TestConnection(ZConnection1, settings);
    m_testing = false;
    return connected;
}
