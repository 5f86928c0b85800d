#pragma once
// The application object: one global, built before the program's entry runs. Its start-up
// runs the main window modally and answers false, so no message loop of its own ever runs.

class CUpdaterApp {
public:
    bool InitInstance();
};

extern CUpdaterApp theApp;
