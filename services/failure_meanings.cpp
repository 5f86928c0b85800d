/*
 * Translates the fixed texts a press shows when it fails into an explanation and advice, by exact
 * lookup in two constant tables. FindFailureMeaning searches kMeanings for the full entry, and
 * FailureMeanings hands out that same table for listing. UnpluggedMeaning uses the smaller kPhases
 * instead, because a port that went away needs the name of the step it interrupted rather than
 * that step's usual explanation. The texts are the keys, so a changed wording in a press must be
 * changed here as well. Nothing is modified at run time, so the functions can be called in any
 * order.
 */
#include "services/failure_meanings.h"

namespace {

// A failed step of a road leaves the programmer where the step stopped; nothing resumes, so
// the one thing to do is the whole press again.
constexpr const char* kPressAgain =
    "Check the cable and press again: every road starts from the beginning.";
// A bootloader that took the entry stays in it until it has new firmware, and answers the next
// press's state probe as a bootloader.
constexpr const char* kBootloaderAgain =
    "Press again: a programmer left in its bootloader goes straight to the transfer.";
// Used where the socketed chip's contents failed their check (7!, 7a, 9! and 9a). The neighbouring
// 7b and 9b, where the read-back did not close, take kPressAgain instead, since there the exchange
// failed and not the comparison. The bootloader road makes a similar split: 15b and 17b, a block
// that differs or did not come, take kBootloaderAgain, while 15a and 17a, a block that could not
// be read back, take kPressAgain.
constexpr const char* kSocketAgain = "Check that the chip sits in the ZIP socket, lever closed, "
                                     "and press again: every road starts from the beginning.";

// Each row is text, meaning, advice, in the field order of SFailureMeaning; all three are plain
// strings, so swapped columns would still compile. The text must match to the last character:
// "Communication error 3" and "Communication error 4" have no exclamation mark, the other numbered
// status texts do, and the boxes end in a letter and digits or a digit and letter. FailureMeanings
// exposes the row order, so a new status text belongs among the status texts, in the place where a
// press meets it, and a new box text after them.
constexpr SFailureMeaning kMeanings[] = {
    // The press itself.
    {"Communication error 2!",
     "The port did not open, or the programmer did not take the first exchange.",
     "Check the port name and the cable, then press again."},
    {"Unknown device state! Please check your hardware!",
     "Nothing, or something else than the programmer, answered the state probe.",
     "Check the cable, the power and the port: is the programmer on this port?"},
    {"Device could not be updated any more! Max update num reached!",
     "The programmer refuses further updates.", "Nothing the updater can change."},
    {"Communication error 3", "The line dropped during the firmware version query.", kPressAgain},
    {"Communication error 4",
     "The line dropped during the socket road's device query; nothing was written.", kPressAgain},

    // The socket road.
    {"Communication error 5!", "The programmer did not take the set-up for the socketed chip.",
     "Check the blank PIC18F252 in the ZIP socket and that the ICSP jumper is off, then press "
     "again."},
    {"Communication error 6!", "The line dropped during the program-memory write.", kPressAgain},
    {"Communication error 7!", "The check of the socketed chip's program memory failed.",
     kSocketAgain},
    {"Communication error 8!", "The line dropped during the data EEPROM write.", kPressAgain},
    {"Communication error 9!", "The check of the socketed chip's data EEPROM failed.",
     kSocketAgain},
    {"Communication error 10!", "The eight-byte group was not written.", kPressAgain},
    {"Communication error 11!", "The socket road stopped before the programming ended.",
     kPressAgain},
    {"Communication error 12!", "The configuration phase failed.", kPressAgain},

    // The bootloader road.
    {"Communication error 13!",
     "The bootloader did not give a version this updater can write to (180 or 181).",
     "Check the cable and press again."},
    {"Communication error 14!",
     "The program-memory write broke off: the line dropped, or the programmer stopped answering.",
     kPressAgain},
    {"Communication error 15!", "The check of the program memory failed.", kBootloaderAgain},
    {"Communication error 16!",
     "The data EEPROM write broke off: the line dropped, or the programmer stopped answering.",
     kPressAgain},
    {"Communication error 17!", "The check of the data EEPROM failed.", kBootloaderAgain},

    // Boxes: the exchange or check that failed.
    {"Communication error 5a",
     "The programmer did not take the order to program the socketed chip.", kPressAgain},
    {"Communication error 5b", "The programmer did not echo the first parameter command.",
     kPressAgain},
    {"Communication error 5c", "The programmer refused the first parameter block.", kPressAgain},
    {"Communication error 5d", "The programmer did not echo the second parameter command.",
     kPressAgain},
    {"Communication error 5e", "The programmer refused the second parameter block.", kPressAgain},
    {"Communication error 6a", "A program-memory block got no answer.", kPressAgain},
    {"Communication error 6b", "The program-memory write did not close.", kPressAgain},
    {"Communication error 7a", "A program-memory block read back differs, or did not come.",
     kSocketAgain},
    {"Communication error 7b", "The program-memory read-back did not close.", kPressAgain},
    {"Communication error 8a", "A data EEPROM pair got no answer.", kPressAgain},
    {"Communication error 8b", "The data EEPROM write did not close.", kPressAgain},
    {"Communication error 9a", "A data EEPROM block read back differs, or did not come.",
     kSocketAgain},
    {"Communication error 9b", "The data EEPROM read-back did not close.", kPressAgain},
    {"Communication error 10a", "The eight-byte group got no answer.", kPressAgain},
    {"Communication error 10b", "The eight-byte group came back different.", kPressAgain},
    {"Communication error 11a", "The nine closing bytes did not come.", kPressAgain},
    {"Communication error 12a", "The programmer did not echo the configuration's first command.",
     kPressAgain},
    {"Communication error 12b", "The programmer did not echo the configuration's second command.",
     kPressAgain},
    {"Communication error 12c", "The programmer did not echo the configuration's zero commands.",
     kPressAgain},
    {"Communication error 12d", "The programmer did not echo the configuration's fourth command.",
     kPressAgain},
    {"Communication error 12e", "A configuration register write failed.", kPressAgain},
    {"Communication error 12f", "The programmer did not confirm the configuration.", kPressAgain},
    {"Communication error 14a",
     "A program-memory block could not be sent, or three in a row got no answer.", kPressAgain},
    {"Communication error 15a", "A program-memory block could not be read back.", kPressAgain},
    {"Communication error 15b",
     "A program-memory block read back differs from what was written, or did not come.",
     kBootloaderAgain},
    {"Communication error 16a",
     "A data EEPROM block could not be sent, or three in a row got no answer.", kPressAgain},
    {"Communication error 17a", "A data EEPROM block could not be read back.", kPressAgain},
    {"Communication error 17b",
     "A data EEPROM block read back differs from what was written, or did not come.",
     kBootloaderAgain},
    {"Communication error e1", "A command got no answer.", kPressAgain},
    {"Communication error e2", "The programmer did not echo a command.", kPressAgain},
    {"Communication error e11", "The bootloader's challenge stopped halfway.", kPressAgain},
    {"Communication error w1", "The programmer did not take a register write.", kPressAgain},
    {"Communication error w2", "The programmer did not repeat a register value.", kPressAgain},
    {"Communication error w3",
     "The programmer did not echo the first byte of a register's selector start.", kPressAgain},
    {"Communication error w4",
     "A register's selector start failed, and with it the register write.", kPressAgain},
    {"Communication error w5", "The programmer did not echo a register's selector.", kPressAgain},
    {"Communication error w6", "The programmer did not echo a register's selector end.",
     kPressAgain},
    {"Communication error w7", "The programmer did not echo a register's closing command.",
     kPressAgain},
};

// The phase each status text of a failed step names, for a press whose port went away in it.
struct SPhase {
    // Same spelling as the status text in kMeanings, since it is compared whole.
    const char* text;
    // Begins with its article and has no full stop, because UnpluggedMeaning sets it between
    // "during " and the closing ".".
    const char* phase;
};
// Holds the status texts of kMeanings except "Device could not be updated any more! Max update num
// reached!", which reports a refusal and not an interrupted step. Box texts such as "Communication
// error 14a" are not here either. The two roads share phase names: 6! and 14! both give "the
// program-memory write", 7! and 15! both "the check of the program memory". A new step therefore
// needs a row here as well as in kMeanings, or its unplugging is described only as happening
// during "the update".
constexpr SPhase kPhases[] = {
    {"Communication error 2!", "the first exchange"},
    {"Unknown device state! Please check your hardware!", "the state probe"},
    {"Communication error 3", "the firmware version query"},
    {"Communication error 4", "the socket road's device query"},
    {"Communication error 5!", "the set-up for the socketed chip"},
    {"Communication error 6!", "the program-memory write"},
    {"Communication error 7!", "the check of the program memory"},
    {"Communication error 8!", "the data EEPROM write"},
    {"Communication error 9!", "the check of the data EEPROM"},
    {"Communication error 10!", "the write of the eight-byte group"},
    {"Communication error 11!", "the end of the socket programming"},
    {"Communication error 12!", "the configuration phase"},
    {"Communication error 13!", "the bootloader version query"},
    {"Communication error 14!", "the program-memory write"},
    {"Communication error 15!", "the check of the program memory"},
    {"Communication error 16!", "the data EEPROM write"},
    {"Communication error 17!", "the check of the data EEPROM"},
};

}   // namespace

// Kept out of kMeanings because a No is an answer and not a failure: FindFailureMeaning returns
// null for this question, and FailureMeanings does not list it. Code that handles the No has to
// use this object by name. It stands outside the unnamed namespace because the header declares it
// extern for other files.
const SFailureMeaning kDeclinedSocketRoad = {
    "Put PIC 18F252 in ZIP socket and remove ICSP jumper.",
    "You answered No: nothing was started and nothing on the programmer changed.",
    "Press again when the blank chip is in the ZIP socket."};

// Returns a view of the table and copies nothing. The rows and the literals they point to have
// static storage, so the span stays valid for the whole run. Its length comes from the array, so
// an added row appears to callers without a count to adjust.
std::span<const SFailureMeaning> FailureMeanings()
{
    return kMeanings;
}

// Builds the sentence around the phase found in kPhases: "Communication error 14!" gives "The port
// was unplugged during the program-memory write." Only what happened is said here; the advice that
// goes with it is kUnpluggedAdvice, which the caller adds.
std::string UnpluggedMeaning(std::string_view statusText)
{
    // Stays when no row matches, so an empty or unlisted status text still gives a whole sentence:
    // "The port was unplugged during the update."
    std::string phase = "the update";
    // The loop runs on after a match. That changes nothing while the texts in kPhases differ from
    // one another; with a repeated text the last row would win, whereas FindFailureMeaning takes
    // the first.
    for (const SPhase& entry : kPhases)
        if (statusText == entry.text)
            phase = entry.phase;
    return "The port was unplugged during " + phase + ".";
}

// The result points into the static table: it stays valid, and the caller must not free it. Null
// is an ordinary answer, given for progress texts too, so it has to be tested before use.
const SFailureMeaning* FindFailureMeaning(std::string_view text)
{
    // The reference matters, as the address of the entry is returned: a copy would be gone when
    // the function ends. The comparison is of contents and covers the whole text, so
    // "Communication error 7" without its exclamation mark finds neither 7! nor 7a.
    for (const SFailureMeaning& entry : kMeanings)
        if (text == entry.text)
            return &entry;
    return nullptr;
}
