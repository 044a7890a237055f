// The connection test of the active server block.
#include "app/unit3.h"

#include "servers/connection.h"
#include "util/fileutil.h"
#include "util/programfiles.h"

void TForm3::TestCon(TestPurpose purpose)
{
    const kovalt::DbSettings settings =
        kovalt::ReadDbSettingsFromFile(kovalt::InDir(kovalt::ProgramDir(), kovalt::ProgramFiles::Settings()));
    // The window goes on painting, moving and fading meanwhile; the handlers that would start
    // work ignore their clicks until the test has ended.
    m_testing = true;
    m_testPurpose = purpose;
    ZConnection1.Start(settings);
}

void TForm3::TestConEnded(bool connected)
{
    m_testing = false;
    Tiles.Connected = connected;
    if (m_testPurpose == TestPurpose::Start)
        FinishModuleStart();
    else
        FinishActivation();
}
