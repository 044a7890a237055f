// The connection test of the active server block.
#include "app/unit3.h"

#include "servers/connection.h"
#include "util/fileutil.h"
#include "util/programfiles.h"

void TForm3::TestCon(TestPurpose purpose) {
    const kovalt::DbSettings settings =
        kovalt::ReadDbSettingsFromFile(kovalt::InDir(kovalt::ProgramDir(), kovalt::ProgramFiles::Settings()));
    // The window goes on painting, moving and fading meanwhile; the handlers that would start
    // work ignore their clicks until the test has ended.
    SetState(purpose == TestPurpose::Start ? RunState::Testing : RunState::Activating);
    ZConnection1.Start(settings);
}

void TForm3::TestConEnded(bool connected) {
    Tiles.data.view.Connected = connected;
    if (m_state == RunState::Testing)
        FinishModuleStart();
    else if (m_state == RunState::Activating)
        FinishActivation();
}
