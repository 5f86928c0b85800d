// The three dialogs of the native window as the template table renders them under Wine.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "shell/win32/template_dialog.h"
#include "tests/windows/shell_test_support.h"
#include "tests/windows/window_tools.h"

namespace {

// The window class the platform gives a control of `kind`.
std::string WindowClassOf(EControlKind kind)
{
    switch (kind) {
    case EControlKind::kPushButton:
    case EControlKind::kGroupBox:
        return "button";
    case EControlKind::kStaticText:
    case EControlKind::kIcon:
        return "static";
    case EControlKind::kDropDownList:
        return "combobox";
    }
    return "";
}

// Each dialog renders its template: its client area in dialog units, its title, and every
// control in template (tab) order, findable by its number, of its kind, with its text and at
// its place; the tab stops marked as such, and the default button the one marked so.
TEST(Win32TemplatesTest, EachDialogHoldsItsControlsInTabOrderWithTheirTextsAndPlaces)
{
    for (const int id : {kDialogAbout, kDialogUpdater, kDialogPortSettings}) {
        SCOPED_TRACE("dialog " + std::to_string(id));
        ASSERT_NE(FindDialogTemplate(id), nullptr);
        const SDialogTemplate& form = *FindDialogTemplate(id);
        CTemplateDialog dialog(id);
        const HWND window = dialog.Create();
        ASSERT_NE(window, nullptr);

        RECT size{0, 0, form.width, form.height};
        MapDialogRect(window, &size);
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, size.right);
        EXPECT_EQ(client.bottom, size.bottom);
        EXPECT_EQ(TextOf(window), form.title);
        const LONG style = GetWindowLongA(window, GWL_STYLE);
        EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), WS_POPUP | WS_CAPTION | WS_SYSMENU);
        EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);

        const std::vector<HWND> children = Children(window);
        ASSERT_EQ(children.size(), form.controls.size());
        int defaultButton = 0;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const SControlTemplate& control = form.controls[i];
            SCOPED_TRACE(std::string("control ") + std::to_string(i) + " \"" + control.text + "\"");
            EXPECT_EQ(ClassOf(children[i]), WindowClassOf(control.kind));
            EXPECT_EQ(static_cast<short>(GetDlgCtrlID(children[i])), control.id);
            if (control.id != kControlNone) {
                EXPECT_EQ(dialog.GetDlgItem(control.id), children[i]);
            }
            EXPECT_EQ((GetWindowLongA(children[i], GWL_STYLE) & WS_TABSTOP) != 0,
                      (control.style & kStyleTabStop) != 0);
            if ((control.style & kStyleDefaultButton) != 0) {
                defaultButton = control.id;
            }
            // A picture's text is its icon's number, a list has none of its own; both take their
            // own size, except that a list keeps its width.
            const bool sized =
                control.kind != EControlKind::kIcon && control.kind != EControlKind::kDropDownList;
            if (sized) {
                EXPECT_EQ(TextOf(children[i]), control.text);
            }
            // The platform maps a control's place and its size separately.
            RECT place{control.x, control.y, control.width, control.height};
            MapDialogRect(window, &place);
            const RECT actual = PlaceIn(window, children[i]);
            EXPECT_EQ(actual.left, place.left);
            EXPECT_EQ(actual.top, place.top);
            if (sized || control.kind == EControlKind::kDropDownList) {
                EXPECT_EQ(actual.right - actual.left, place.right);
            }
            if (sized) {
                EXPECT_EQ(actual.bottom - actual.top, place.bottom);
            }
        }
        ASSERT_NE(defaultButton, 0);
        EXPECT_EQ(LOWORD(SendMessageA(window, DM_GETDEFID, 0, 0)), defaultButton);
        DestroyWindow(window);
    }
}

}   // namespace
