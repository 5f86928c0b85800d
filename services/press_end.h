#pragma once
// The record a press (or a check) leaves when it ends: built once from what the press showed,
// then written wherever records are kept, the journal and the --report file's end line, with
// the same field names in both so that one query reads either.

#include <string>
#include <vector>

#include "update/road.h"

// What kind of record: a press that updates, or a check that only asks the programmer.
enum class EPressEndKind { kUpdate, kCheck };

struct SPressEnd {
    EPressEndKind kind = EPressEndKind::kUpdate;
    std::string message{};          // the result in the window's words
    std::string result{};           // "completed", "failed" or "stopped"
    std::string port{};             // as it was named
    std::string adapter{};          // "FT232R USB UART A12345 0403:6001"; "" for no USB adapter
    ERoad road = ERoad::kNone;      // the road taken; a check's: the one a press would take
    std::string box{};              // the lettered box where the road broke, "" when none
    std::string firmwareBefore{};   // what the programmer reported: "130", "bootloader", ""
    std::string image{};            // the image carried, and whether it is the demonstration
    double seconds = 0;             // from the press's start to its end
};

struct SRecordField {
    std::string name;   // "KORVEL_PORT"
    std::string value;
};

// The KORVEL_* fields, always all of them (empty values as ""), in a fixed order.
std::vector<SRecordField> PressEndFields(const SPressEnd& end);

// The journal's own fields beside them: the record kind's MESSAGE_ID (32 hex digits), and the
// syslog priority its result has (6 info completed, 3 err failed, 5 notice stopped).
const char* PressEndMessageId(EPressEndKind kind);
int PressEndPriority(const std::string& result);

// The carried image as KORVEL_IMAGE says it: "release.hex CRC-32 0x1234abcd", with
// " (demonstration image, not firmware)" after it when it is the demonstration image.
std::string CarriedImageWords();
