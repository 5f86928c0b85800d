#pragma once
// The lines of korvel-update --help that differ by platform: what a port is called there, and
// how a user stops a press. Each platform's file (cli/posix, cli/win32) words its own.

extern const char kPortHelp[];   // the --port option's text, indented to the option column
extern const char kStopHelp[];   // one sentence: what stops a press, and what a second one does
// Where the port comes from without --port: the usage line's alternative to it (" | ..." or
// ""), and the lines under --port that say it, each indented to the option column.
extern const char kSettingsUsage[];
extern const char kSettingsHelp[];
