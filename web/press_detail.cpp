/*
 * Builds the page's detail line from a press outcome's port-opening failure.
 */
#include "web/press_detail.h"

#include <emscripten.h>

#include <string>

namespace {
// clang-format off
EM_JS(void, PageSetDetail, (const char* text), {
    Module.page.SetDetail(UTF8ToString(text));
});
// clang-format on
} // namespace

void ShowPressDetail(const SPressOutcome& outcome, const CPageFrontEnd&)
{
    std::string text;
    // Device "COM3" with reason "access denied" gives "COM3 could not be opened: access denied."
    if (!outcome.portOpened)
        text = outcome.openFailure.device + " could not be opened: " + outcome.openFailure.reason + ".";
    PageSetDetail(text.c_str());
}
