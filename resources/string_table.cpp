/*
 * Resolves string numbers through a switch, with an empty text rather than null for numbers it
 * does not list.
 */
#include "resources/string_table.h"

#include "resources/resource_ids.h"
#include "settings/settings_file.h"

const char* LoadResourceString(int id)
{
    switch (id) {
    // The '&' makes A the mnemonic of the menu entry.
    case kStringAboutEntry:
        return "&About Downloader...";
    case kStringSettingsFile:
        return kSettingsFileName;
    }
    return "";
}
