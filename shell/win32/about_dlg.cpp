#include "shell/win32/about_dlg.h"

#include "resources/resource_ids.h"

namespace {

// Below the notice line, as wide as the box allows, and the margin under it (dialog units).
constexpr RECT kDemonstrationArea = {40, 40, 228, 40};
constexpr int kBottomMargin = 7;

}   // namespace

CAboutDlg::CAboutDlg() : CTemplateDialog(kDialogAbout) {}

CAboutDlg::~CAboutDlg() = default;

BOOL CAboutDlg::OnInitDialog()
{
    m_demonstration = std::make_unique<CDemonstrationBanner>(Window(), false);
    if (m_demonstration->Window() == nullptr) {
        return TRUE;
    }
    RECT area = kDemonstrationArea;
    RECT margin = {0, 0, 0, kBottomMargin};
    MapDialogRect(Window(), &area);
    MapDialogRect(Window(), &margin);
    const int bottom = m_demonstration->Place(area.left, area.top, area.right - area.left);
    ShowWindow(m_demonstration->Window(), SW_SHOWNA);

    // The box grows to hold it.
    RECT client{};
    GetClientRect(Window(), &client);
    const int wanted = bottom + margin.bottom;
    if (wanted > client.bottom) {
        RECT frame{};
        GetWindowRect(Window(), &frame);
        SetWindowPos(Window(), nullptr, 0, 0, frame.right - frame.left,
                     frame.bottom - frame.top + wanted - client.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}
