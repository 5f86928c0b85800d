#pragma once
// The application object: one global, built before the program's entry runs. Its start-up
// runs the main window modally and answers false, so no message loop of its own ever runs.
// Started with --station, it runs the station window instead, with a message loop of its own.

#include "station/station.h"

class CUpdaterApp {
public:
    bool InitInstance();
    // The station window instead of the main window (--station), until it has gone; the
    // station's exit status.
    int RunStation(SStationOptions options);

private:
    void InitCommonControls();
};

extern CUpdaterApp theApp;
