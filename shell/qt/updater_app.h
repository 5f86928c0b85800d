#pragma once
// The application: it starts the toolkit, runs the main window until it closes, and ends.

#include <QApplication>

class CUpdaterApp final : public QApplication {
    Q_OBJECT

public:
    CUpdaterApp(int& argc, char** argv);

    // Builds the main window, runs it modally and destroys it. Returns false: no message loop
    // of the application's own runs afterwards, and the program ends.
    bool InitInstance();
};
