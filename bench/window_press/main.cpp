// korvel-bench-window: one press of the window's "U P D A T E" through a click, offscreen, on
// the port named in firmware_updater.ini in the current directory, as a user's press would
// run. Prints "press N.NNNNNN" (seconds from the click until the window takes input again)
// and "upgraded 1" (or 0) on stdout, then ends.

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "resources/resource_ids.h"
#include "shell/qt/updater_dlg.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CUpdaterDlg dialog;
    dialog.InitDialog();
    dialog.show();
    QElapsedTimer clock;
    QObject::connect(&dialog, &CUpdaterDlg::PressFinished, [&](const SPressOutcome& outcome) {
        std::printf("press %.6f\nupgraded %d\n", clock.nsecsElapsed() / 1e9,
                    outcome.upgraded ? 1 : 0);
        std::fflush(stdout);
        app.quit();
    });
    QTimer::singleShot(0, [&] {
        clock.start();
        qobject_cast<QPushButton*>(dialog.GetDlgItem(kControlUpdate))->click();
    });
    return app.exec();
}
