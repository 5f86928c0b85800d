// Not a test: pictures of the station window with 1, 4 and 16 programmers, for looking at the
// layout (offscreen or under Xvfb, at any QT_SCALE_FACTOR or QT_FONT_DPI):
// korvel_station_screenshots <folder>. Each programmer is a model on a pty, held where its row
// is to be pictured: a road in its program-memory write, a socket road asking, a failed road,
// a completed one; and the port list's rows before Update all, from a folder of symbolic links.
#include <QApplication>
#include <QDir>
#include <QTest>
#include <filesystem>
#include <memory>

#include "image/firmware_image.h"
#include "shell/qt/station_row_view.h"
#include "shell/qt/station_window.h"
#include "sim/programmer_model.h"
#include "sim/pty_host.h"
#include "tests/support/exchange_gate.h"

namespace {

constexpr int kWaitMs = 120000;

struct SProgrammer {
    std::unique_ptr<CProgrammerModel> model;
    std::unique_ptr<CPtyHost> host;
    CExchangeGate gate;
};

std::vector<std::unique_ptr<SProgrammer>> Serve(int count)
{
    std::vector<std::unique_ptr<SProgrammer>> programmers;
    for (int i = 0; i < count; ++i) {
        SSimConfig config;
        if (count > 1 && i % 4 == 1)
            config.firmwareVersion = 120;   // the socket road: its question
        if (count > 1 && i % 4 == 2) {
            SFaultRule rule;
            std::string error;
            ParseFaultRule("wrong@flash-verify:3", &rule, &error);
            config.faults.push_back(rule);
        }
        auto programmer = std::make_unique<SProgrammer>();
        programmer->model = std::make_unique<CProgrammerModel>(config);
        if (count == 1 || i % 4 == 0)
            programmer->gate.Hold(*programmer->model, "flash-write", 40 + 37 * i % 400);
        programmer->host = std::make_unique<CPtyHost>(*programmer->model);
        std::string error;
        programmer->host->Start(&error);
        programmers.push_back(std::move(programmer));
    }
    return programmers;
}

void Save(QWidget& window, const QString& folder, const QString& name)
{
    QApplication::processEvents();
    window.grab().save(QDir(folder).filePath(name + ".png"));
}

void Picture(const QString& folder, int count)
{
    auto programmers = Serve(count);
    SStationOptions options;
    options.roadProgram = CStationWindow::RoadProgram();
    options.stayOpen = true;
    for (const auto& programmer : programmers)
        options.ports.push_back(programmer->host->SlavePath());
    if (count == 4)
        options.ports.push_back("/nonexistent/ttyUSB9");   // a port that does not open
    {
        CStationWindow window(options);
        window.resize(760, count == 1 ? 320 : 720);
        window.show();
        (void)QTest::qWaitFor(
            [&] {
                if (window.Rows().size() != options.ports.size())
                    return false;
                for (std::size_t i = 0; i < window.Rows().size(); ++i) {
                    const SStationRow& row = window.Rows()[i]->Row();
                    const bool held =
                        i < programmers.size() && programmers[i]->model->onExchange != nullptr;
                    if (held ? !programmers[i]->gate.Reached() || row.percent < 0
                             : row.state != ERowState::kEnded && row.state != ERowState::kAsking)
                        return false;
                }
                return true;
            },
            kWaitMs);
        QTest::qWait(300);   // the held rows' last progress reaches the window
        Save(window, folder, QStringLiteral("station-%1").arg(count));
        if (count == 4) {
            window.close();   // refused while roads run, and says why
            Save(window, folder, QStringLiteral("station-4-refused-close"));
        }
        for (const auto& programmer : programmers)
            programmer->gate.Release();
    }
    for (const auto& programmer : programmers)
        programmer->host->Stop();
}

// The port list's rows, before Update all: a device folder of symbolic links to four ptys.
void PictureListed(const QString& folder)
{
    auto programmers = Serve(4);
    const std::filesystem::path devRoot =
        std::filesystem::temp_directory_path() / "korvel-station-pictures";
    std::filesystem::remove_all(devRoot);
    std::filesystem::create_directories(devRoot / "serial" / "by-id");
    for (std::size_t i = 0; i < programmers.size(); ++i)
        std::filesystem::create_symlink(
            programmers[i]->host->SlavePath(),
            devRoot / "serial" / "by-id" /
                ("usb-KORVEL_Programmer_K10" + std::to_string(i) + "-if00-port0"));
    setenv("KORVEL_DEV_ROOT", devRoot.c_str(), 1);
    SStationOptions options;
    options.roadProgram = CStationWindow::RoadProgram();
    options.stayOpen = true;
    {
        CStationWindow window(options);
        window.show();
        (void)QTest::qWaitFor([&] { return window.Rows().size() == programmers.size(); }, 10000);
        QTest::qWait(200);
        Save(window, folder, QStringLiteral("station-listed"));
    }
    for (const auto& programmer : programmers) {
        programmer->gate.Release();
        programmer->host->Stop();
    }
    unsetenv("KORVEL_DEV_ROOT");
    std::filesystem::remove_all(devRoot);
}

}   // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder =
        QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".")).absolutePath();
    PictureListed(folder);
    for (int count : {1, 4, 16})
        Picture(folder, count);
    return 0;
}
