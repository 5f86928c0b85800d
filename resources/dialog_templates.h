#pragma once
// The three dialogs as data: what each window holds, where, and how it behaves, in dialog units
// of its font. Both windows render the same table (Qt, and native Windows dialogs) and the page
// takes its texts from it, so nothing here knows a toolkit.

#include <span>

enum class EControlKind {
    kPushButton,
    kStaticText,
    kGroupBox,
    kIcon,           // `iconId` names the picture; the control takes the icon's own size
    kDropDownList,   // choice only, no typing; the height includes the opened list
};

// Control styles, as flags.
enum EControlStyle : unsigned {
    kStyleTabStop = 1u << 0,
    kStyleGroup = 1u << 1,           // starts a group for the arrow keys
    kStyleDefaultButton = 1u << 2,   // Enter presses it
    kStyleFlat = 1u << 3,
    kStyleCentred = 1u << 4,
    kStyleNoPrefix = 1u << 5,   // '&' is shown, not taken as a mnemonic
    kStyleSorted = 1u << 6,
    kStyleVerticalScroll = 1u << 7,
};

// Window styles, as flags.
enum EDialogStyle : unsigned {
    kDialogPopup = 1u << 0,
    kDialogCaption = 1u << 1,
    kDialogSystemMenu = 1u << 2,
    kDialogModalFrame = 1u << 3,
    kDialogVisible = 1u << 4,
    kDialogAppWindow = 1u << 5,   // shown in the task bar
};

struct SControlTemplate {
    int id;   // kControlNone when nothing addresses it
    EControlKind kind;
    const char* text;   // empty for pictures and lists
    int iconId;         // for kIcon, 0 otherwise
    unsigned style;     // EControlStyle flags
    int x, y, width, height;
};

struct SDialogTemplate {
    int id;
    const char* title;   // empty when the window sets its own at run time
    const char* fontName;
    int fontPointSize;
    int width, height;                            // the client area
    unsigned style;                               // EDialogStyle flags
    std::span<const SControlTemplate> controls;   // in tab order
};

// The template numbered `id`, or nullptr.
const SDialogTemplate* FindDialogTemplate(int id);
