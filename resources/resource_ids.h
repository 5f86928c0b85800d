#pragma once
// The numbers of the dialogs, controls, strings, icons and commands. They are the contract
// between the templates and the code that handles them, on every platform.

// Dialog templates.
inline constexpr int kDialogAbout = 100;
inline constexpr int kDialogUpdater = 102;
inline constexpr int kDialogPortSettings = 129;

// Icons.
inline constexpr int kIconMain = 128;     // the program's icon, also in the About box
inline constexpr int kIconStatus = 131;   // the picture inside the Status group

// Strings.
inline constexpr int kStringAboutEntry = 101;     // the window menu's About entry
inline constexpr int kStringSettingsFile = 102;   // the settings file's name

// Controls. kControlNone marks controls nobody addresses (labels, frames, pictures).
inline constexpr int kControlNone = -1;
inline constexpr int kControlOk = 1;
inline constexpr int kControlCancel = 2;   // "Quit" in the main window
inline constexpr int kControlUpdate = 1000;
inline constexpr int kControlComSettings = 1002;
inline constexpr int kControlPortList = 1006;
inline constexpr int kControlStatusLine = 1009;
inline constexpr int kControlPortStatus = 1017;

// Commands.
inline constexpr unsigned kCommandAbout = 0x0010;   // the About entry's window-menu command
inline constexpr unsigned kCommandMask = 0xFFF0;    // the low four bits belong to the platform
