// firmware_updater.exe: the application object's start-up is the whole program.

#include "shell/win32/windows_api.h"

#include "shell/win32/updater_app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    theApp.InitInstance();
    return 0;
}
