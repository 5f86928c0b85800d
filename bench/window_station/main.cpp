// korvel-bench-window-station: the station window, offscreen, as `firmware_updater --station
// --all --yes` opens it (over KORVEL_DEV_ROOT's ports): it ends once every row has ended, and
// prints each row as korvel-update's summary does ("PORT  bootloader  0:38  Upgrade
// completed!"), for the bench to count beside the command line's station.
//   korvel-bench-window-station KORVEL_UPDATE

#include <QApplication>
#include <cstdio>

#include "services/station_words.h"
#include "shell/qt/station_row_view.h"
#include "shell/qt/station_window.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SStationOptions options;
    options.roadProgram = argc > 1 ? argv[1] : CStationWindow::RoadProgram();
    options.allPorts = true;
    options.answer = EStationAnswer::kYes;
    options.stayOpen = true;
    CStationWindow window(std::move(options));
    window.show();
    QObject::connect(&window, &CStationWindow::RowShown, [&] {
        if (window.Rows().empty() || window.IsRunning())
            return;
        for (const CStationRowView* view : window.Rows()) {
            const SStationRow& row = view->Row();
            if (row.state != ERowState::kEnded)
                return;
        }
        app.quit();
    });
    app.exec();
    for (const CStationRowView* view : window.Rows()) {
        const SStationRow& row = view->Row();
        std::printf("%s  %s  %lld  %s\n", row.port.c_str(), StationRoadText(row.road, row.check),
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::seconds>(row.elapsed).count()),
                    row.resultText.c_str());
    }
    return window.EndStation();
}
