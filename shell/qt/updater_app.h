#pragma once
// The application: it starts the toolkit, runs the main window until it closes, and ends.

#include <QApplication>

#include "station/station.h"

class CUpdaterApp final : public QApplication {
    Q_OBJECT

public:
    CUpdaterApp(int& argc, char** argv);

    // Builds the main window, runs it modally and destroys it. Returns false: no message loop
    // of the application's own runs afterwards, and the program ends.
    bool InitInstance();
    // The station window with `options`, until it closes; returns the station's exit status,
    // as korvel-update's (0 when every road completed).
    int RunStation(SStationOptions options);
};
