/*
 * Turns a read or write of the settings file into a result and at most one box for the window to
 * show. The read result from loading is passed back in at the save, where it helps decide whether
 * the file may be replaced.
 */
#include "services/window_settings.h"

#include "services/window_texts.h"
#include "update/front_end.h"

SSettingsLoad LoadWindowSettings(const std::string& fileName)
{
    SSettingsLoad load;
    load.read = ReadSettingsFile(fileName);
    if (!load.read.found)
        load.box = SSettingsBox{kSettingsDefaultText, kBoxOk, kSettingsDefaultTitle};
    load.portName = StartingPortName(load.read);
    return load;
}

SSettingsSave SaveWindowSettings(const SSettingsRead& read, bool portChosen,
                                 const std::string& fileName, const std::string& path,
                                 const std::string& portName)
{
    SSettingsSave save;
    if (!SaveReplacesSettings(read, portChosen)) {
        save.box =
            SSettingsBox{SettingsKeptText(read, path, portName), kBoxOk | kBoxIconAsterisk, ""};
        // Returns before WriteSettingsFile is called, so the file is untouched and written stays
        // false.
        return save;
    }
    std::string errorText;
    save.written = WriteSettingsFile(fileName, portName, &errorText);
    if (!save.written) {
        // The window closes all the same: say what is lost and where it would have been.
        save.box = SSettingsBox{SettingsNotKeptText(errorText, portName, path),
                                kBoxOk | kBoxIconExclamation, ""};
    }
    return save;
}
