/*
 * Holds the layout of each dialog as constant tables and finds one by its number. A control array
 * per dialog comes first, then the template table whose entries view those arrays, and
 * FindDialogTemplate hands out pointers into that table. Everything is fixed at compile time, so a
 * pointer or control span stays valid for the whole run and needs no freeing.
 */
#include "resources/dialog_templates.h"

#include "resources/resource_ids.h"

namespace {

constexpr char kFont[] = "MS Sans Serif";
constexpr int kFontPoints = 8;
constexpr unsigned kModalPopup =
    kDialogPopup | kDialogCaption | kDialogSystemMenu | kDialogModalFrame;

using enum EControlKind;

constexpr SControlTemplate kAboutControls[] = {
    {kControlNone, kIcon, "", kIconMain, 0, 11, 17, 20, 20},
    {kControlNone, kStaticText, "Downloader Version 1.0", 0, kStyleNoPrefix, 40, 10, 119, 8},
    {kControlNone, kStaticText, "Copyright (C) KORVEL", 0, 0, 40, 25, 119, 8},
    {kControlOk, kPushButton, "OK", 0,
     kStyleDefaultButton | kStyleFlat | kStyleTabStop | kStyleGroup, 178, 7, 50, 14},
};

// Array order is tab order, not screen order: COM Settings stands in the top row but is reached
// after the update button. OK is the default, so Enter does not start an update. The Status frame
// covers y 25 to 72 and so encloses the status line at 40 and the icon at 49.
constexpr SControlTemplate kUpdaterControls[] = {
    {kControlOk, kPushButton, "OK", 0, kStyleDefaultButton | kStyleFlat | kStyleTabStop, 7, 7, 50,
     14},
    {kControlCancel, kPushButton, "Quit", 0, kStyleFlat | kStyleTabStop, 65, 7, 50, 14},
    {kControlUpdate, kPushButton, "U P D A T E", 0, kStyleFlat | kStyleTabStop, 7, 77, 182, 14},
    {kControlStatusLine, kStaticText, "Current operation:", 0, kStyleCentred | kStyleGroup, 13, 40,
     170, 8},
    {kControlComSettings, kPushButton, "COM Settings", 0, kStyleFlat | kStyleTabStop, 121, 7, 68,
     14},
    {kControlNone, kGroupBox, "Status", 0, 0, 7, 25, 182, 47},
    {kControlNone, kIcon, "", kIconStatus, 0, 85, 49, 20, 20},
};

// The list's height of 65 includes its opened part, which is why 14 + 65 may exceed the dialog's
// height of 62.
constexpr SControlTemplate kPortSettingsControls[] = {
    {kControlOk, kPushButton, "OK", 0, kStyleDefaultButton | kStyleTabStop, 80, 41, 50, 14},
    {kControlCancel, kPushButton, "Cancel", 0, kStyleTabStop, 25, 41, 50, 14},
    {kControlPortList, kDropDownList, "", 0, kStyleSorted | kStyleVerticalScroll | kStyleTabStop,
     43, 14, 48, 65},
    {kControlNone, kStaticText, "COM Port:", 0, kStyleGroup, 7, 17, 34, 8},
    {kControlPortStatus, kPushButton, "Status ...", 0, kStyleTabStop, 97, 14, 50, 14},
};

// Each span takes its length from its array, so a control added above needs no count changed here.
constexpr SDialogTemplate kTemplates[] = {
    {kDialogAbout, "About Firmware Updater", kFont, kFontPoints, 235, 55, kModalPopup,
     kAboutControls},
    {kDialogUpdater, "", kFont, kFontPoints, 196, 98,
     kModalPopup | kDialogVisible | kDialogAppWindow, kUpdaterControls},
    {kDialogPortSettings, "Settings", kFont, kFontPoints, 154, 62, kModalPopup,
     kPortSettingsControls},
};

}   // namespace

// A linear search in which the first match wins; callers must check for nullptr.
const SDialogTemplate* FindDialogTemplate(int id)
{
    for (const SDialogTemplate& dialog : kTemplates) {
        if (dialog.id == id) {
            return &dialog;
        }
    }
    return nullptr;
}
