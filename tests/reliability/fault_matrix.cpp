#include "tests/reliability/fault_matrix.h"

#include <algorithm>
#include <cctype>
#include <map>

#include <gtest/gtest.h>

#include "image/firmware_image.h"
#include "tests/support/fault_rule.h"
#include "update/update_procedure.h"

namespace {

using R = EMatrixRoad;

// Puts the two status lines of an undisturbed start in front of what a row expects, so
// Boot({"13!"}) is "Connecting", "Upgrading", "13!". It suits just those rows where nothing is
// shown between the two. A fault that shows a box during the bootloader entry, such as "e2" on the
// plain road, comes before "Upgrading", and its row writes the list out in full.
MatrixEvents Boot(MatrixEvents rest)
{
    MatrixEvents events = {"Connecting", "Upgrading"};
    events.insert(events.end(), rest.begin(), rest.end());
    return events;
}

// The socket road asks its question between the two status lines, so its lists start with three
// events. A fault met before the answer to the question is acted on, such as a hang-up at DV, ends
// without "Upgrading" and is written out in its row.
MatrixEvents Socket(MatrixEvents rest)
{
    MatrixEvents events = {"Connecting", "Question", "Upgrading"};
    events.insert(events.end(), rest.begin(), rest.end());
    return events;
}

// What an update without visible trouble shows. Rows whose fault goes unnoticed expect exactly
// these lists, so an additional box fails them as surely as a missing one. They are built at
// start-up and copied into the table by BuildMatrix(), so FaultMatrix() must not be called from
// another source file's static initialiser, which may run before them.
const MatrixEvents kBootDone = Boot({"Completed"});
// Success ends differently here: a status line for the current operation, then the box that asks
// for the chip to be moved, and no "Completed". ExpectsCompletion() therefore has to know both
// endings.
const MatrixEvents kSocketDone = Socket({"Current", "MoveChip"});
// The end of a run whose probe gave no known state code: no road is chosen, so neither the
// question nor "Upgrading" follows.
const MatrixEvents kUnknown = {"Connecting", "Unknown"};

// Once the line is dead every later command fails its exchange: each register write that is
// still made shows "e1" and its "w1", the closing 'p' "e1" and the phase "12e".
MatrixEvents DeadRegisterWrites(int writes)
{
    MatrixEvents events;
    // The count is of writes not yet begun when the line dies. The road makes six, so a hang-up at
    // the first write's 'p' takes 6, while one later in that write takes 5, and the row itself
    // lists the box of the step that was cut off.
    for (int i = 0; i < writes; ++i)
        events.insert(events.end(), {"e1", "w1"});
    // Three closing events follow whatever the count, so DeadRegisterWrites(5) holds 5 * 2 + 3 =
    // 13 events and DeadRegisterWrites(6) holds 15.
    events.insert(events.end(), {"e1", "12e", "12!"});
    return events;
}

// Joins a row's own first events to a built list, which cannot be spliced into a braced one.
// SocketThen({"e1", "w5"}, DeadRegisterWrites(5)) gives the three opening events, the lost
// exchange, its step's box and the 13 events of the dead line, 18 in all. The head is taken by
// value because it is extended in place.
MatrixEvents SocketThen(MatrixEvents head, const MatrixEvents& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return Socket(head);
}

// Why the socket road's set-up and streamed phases look as they do after a hang-up.
constexpr char kSetupHangUp[] = "a failed set-up exchange is no error: the set-up runs on unheard, "
                                "and the first phase's command meets the dead line";
// Used for the phases 'T' and 'd', where the programmer sends block after block unasked. A hang-up
// at the first block or at the closing byte therefore shows "e1" for the command itself and no
// block box such as "7a". Phase 'Q' differs: its blocks are answered one by one, the echo has been
// read by then, and the box is "6a".
constexpr char kStreamedHangUp[] = "the programmer sends the whole stream right behind its echo, "
                                   "so the line is dead before the echo is read";
// Goes with silence, a wrong byte or a short reply at such an exchange, where nothing is left over
// to disturb the next one. A garbage reply at the same place is another matter: its surplus byte
// stays in the line and spoils the next judged echo, so those rows expect an error.
constexpr char kUnjudged[] = "not noticed: this reply is read and not judged";
// A garbage burst is one byte longer than the reply it replaces: the seventh byte after a six-byte
// SV reply, the fourth after a three-byte register repeat. The surplus shifts each later reply by
// one until a judged one fails or a purge drops it. At the second zero of the opening sequence it
// costs two "e2": one for the spoilt echo, one for the third zero, which reads the leftover.
constexpr char kDrift[] =
    "the burst's extra byte is read as the next exchange's answer, down to the next judged one";
// An expected 0x00 starts out as 0xFF, so a cell that no byte reaches differs from it, and a short
// reply fails on its untouched cells. The socket road's set-up cell works otherwise: it keeps the
// reply before, and silence shows there because each reply differs from its predecessor, as 0x81
// does from 0xAB.
constexpr char kPreset[] = "the verify cells are pre-set to the complement of the expected bytes, "
                           "so what did not come cannot match";
// A short fault delivers half the reply, rounded down: three of SV's six bytes, one of the three
// version digits after 0xE5, none of a single byte. Rows with this note therefore expect the same
// events as the silence row for the same exchange.
constexpr char kOneByteShort[] = "half of a one-byte reply is none at all";
// Silence from frame 7 on ends the phase after frames 7, 8 and 9. What counts is silence, not
// content: wrong bytes from frame 0 to the end still complete. The EEPROM phase has four frames, 0
// to 3, so silence from frame 1 gives three lost answers and fails, while silence from frame 2
// gives two and completes. The socket road's 'Q' phase has no such limit and waits out every
// block.
constexpr char kGoneQuiet[] =
    "three write answers in a row without a byte: the programmer has gone quiet, and the phase "
    "ends as a failed exchange does instead of waiting out every frame left";
// The partner of the rule above, one answer below its limit: frames 5 and 6 are silent, frame 7
// answers, and the phase goes on. A row like this guards against a limit set too low, which would
// give up on an update that can still succeed.
constexpr char kLostAnswers[] =
    "not noticed: one or two lost answers in a row are a noisy line; the frames were stored";

// Builds the rows in the order in which the exchanges happen on each road. A row gives the road,
// the faults, the expected events in shorthand, and a note on why, or nullptr where the events
// speak for themselves. A fault reads kind@exchange, then ":n" for one occurrence counted from 0,
// and "+" for that one and every later one: "silence@flash-write:502+" covers frames 502 and 503,
// the last two of 504.
std::vector<SMatrixCell> BuildMatrix()
{
    // The versions in the notes can be worked out. For SV the low four bits of three bytes are the
    // digits: 0xCE, '3', '0' give 14 * 100 + 3 * 10 + 0 = 1430. After 0xE5 each byte has '0' taken
    // off and the sum is kept modulo 256: '1', 0x62, '0' give 100 + 50 * 10 + 0 = 600, which is
    // 88, and three zero cells give -48 * 111, which is 48.
    std::vector<SMatrixCell> cells = {
        // ---- The state probe and the version queries.
        {R::kChallenge, {"silence@probe"}, kUnknown, "the state cell keeps 0"},
        {R::kChallenge, {"wrong@probe"}, kUnknown, "0x11 is no state code"},
        {R::kChallenge, {"short@probe"}, kUnknown, kOneByteShort},
        {R::kChallenge, {"garbage@probe"}, kUnknown, "0xA5 is no state code"},
        {R::kChallenge, {"hangup@probe"}, {"Connecting", "2!"}, "the probe's exchange fails"},

        {R::kChallenge,
         {"silence@sv"},
         kSocketDone,
         "version 0 reads as old firmware: the question, then the socket road, which this model "
         "serves whatever its version"},
        {R::kChallenge,
         {"wrong@sv"},
         kBootDone,
         "0xCE reads as the digit 14: version 1430, still the challenge entry"},
        {R::kChallenge,
         {"short@sv"},
         kBootDone,
         "not noticed: the three digits came, the other three bytes are not examined"},
        {R::kChallenge,
         {"garbage@sv"},
         Boot({"13!"}),
         "version 515; the burst's seventh byte stands where the entry's 0xEF should, so the entry "
         "ends without a box, and the programmer, still waiting for its answers, gives no "
         "bootloader version"},
        {R::kChallenge,
         {"corrupt@sv"},
         kBootDone,
         "the last digit reads as 10: version 140, still the challenge entry"},
        {R::kChallenge, {"hangup@sv"}, {"Connecting", "3"}, "the SV exchange fails"},

        {R::kSocket, {"silence@dv"}, kSocketDone, "not noticed: the DV number is not used"},
        {R::kSocket, {"wrong@dv"}, kSocketDone, "not noticed: the DV number is not used"},
        {R::kSocket, {"short@dv"}, kSocketDone, "not noticed: the DV number is not used"},
        {R::kSocket,
         {"garbage@dv"},
         kSocketDone,
         "not noticed: the DV number is not used, and the road's purge drops the extra byte"},
        {R::kSocket, {"hangup@dv"}, {"Connecting", "Question", "4"}, "the DV exchange fails"},

        // ---- Bootloader entry, plain (firmware 121 to 127).
        {R::kPlain,
         {"silence@entry"},
         {"Connecting", "e2", "Upgrading", "Completed"},
         "the bootloader did start, only its echo was lost; the transfer follows any entry"},
        {R::kPlain,
         {"wrong@entry"},
         {"Connecting", "e2", "Upgrading", "Completed"},
         "the bootloader did start; the transfer follows any entry"},
        {R::kPlain, {"short@entry"}, {"Connecting", "e2", "Upgrading", "Completed"}, kOneByteShort},
        {R::kPlain,
         {"garbage@entry"},
         {"Connecting", "e2", "Upgrading", "Completed"},
         "the bootloader did start; the road's purge drops the extra byte"},
        {R::kPlain,
         {"hangup@entry"},
         {"Connecting", "e1", "Upgrading", "13!"},
         "the failed 0xE5 exchange gives version 255"},

        // ---- Bootloader entry with the challenge (firmware 128 and up).
        {R::kChallenge,
         {"silence@entry"},
         Boot({"13!"}),
         "no 0xEF: the entry ends without a box; the programmer takes 0xE5 for an answer"},
        {R::kChallenge,
         {"wrong@entry"},
         Boot({"13!"}),
         "no 0xEF: the entry ends without a box; the programmer takes 0xE5 for an answer"},
        {R::kChallenge,
         {"short@entry"},
         Boot({"13!"}),
         "0xEF without its challenge: the answers are made from 0 and refused, and the firmware "
         "does not answer 0xE5"},
        {R::kChallenge,
         {"garbage@entry"},
         Boot({"13!"}),
         "0xA5 is no 0xEF: the entry ends without a box"},
        {R::kChallenge,
         {"hangup@entry"},
         {"Connecting", "e1", "Upgrading", "13!"},
         "the opening exchange fails; then version 255"},

        {R::kChallenge,
         {"silence@challenge:0"},
         Boot({"13!"}),
         "not noticed by the entry, whose answers go on from the stale 0xEF; the programmer "
         "refuses them and its firmware does not answer 0xE5"},
        {R::kChallenge,
         {"wrong@challenge:0"},
         Boot({"13!"}),
         "not noticed by the entry; the programmer refuses the answer made from it"},
        {R::kChallenge, {"short@challenge:0"}, Boot({"13!"}), kOneByteShort},
        {R::kChallenge,
         {"garbage@challenge:0"},
         Boot({"13!"}),
         "not noticed by the entry; the answers run one byte behind and are refused"},
        {R::kChallenge,
         {"hangup@challenge:0"},
         {"Connecting", "e11", "Upgrading", "13!"},
         "the first of the ten exchanges fails; then version 255"},
        {R::kChallenge,
         {"silence@challenge:9"},
         kBootDone,
         "not noticed: the tenth reply makes no answer"},
        {R::kChallenge,
         {"wrong@challenge:9"},
         kBootDone,
         "not noticed: the tenth reply makes no answer"},
        {R::kChallenge,
         {"short@challenge:9"},
         kBootDone,
         "not noticed: the tenth reply makes no answer"},
        {R::kChallenge,
         {"garbage@challenge:9"},
         kBootDone,
         "not noticed: the tenth reply makes no answer, and the purge drops the rest"},
        {R::kChallenge,
         {"hangup@challenge:9"},
         {"Connecting", "e11", "Upgrading", "13!"},
         "the tenth exchange fails; then version 255"},

        // ---- Bootloader transfer, from a programmer already in its bootloader.
        {R::kInBootloader, {"silence@e5"}, Boot({"13!"}), "three zero cells: version 48"},
        {R::kInBootloader, {"wrong@e5"}, Boot({"13!"}), "0xCE '8' '0' is version 8"},
        {R::kInBootloader, {"short@e5"}, Boot({"13!"}), "'1' and two zero cells: version 84"},
        {R::kInBootloader, {"garbage@e5"}, Boot({"13!"}), "0xA5 0x80 0xEF: version 147"},
        {R::kInBootloader, {"corrupt@e5"}, Boot({"13!"}), "'1' 0x62 '0': version 88"},
        {R::kInBootloader, {"hangup@e5"}, Boot({"13!"}), "a failed exchange: version 255"},

        {R::kInBootloader,
         {"silence@flash-write:0"},
         kBootDone,
         "not noticed: write answers are not judged, and the frame was stored"},
        {R::kInBootloader,
         {"wrong@flash-write:0"},
         kBootDone,
         "not noticed: write answers are not judged"},
        {R::kInBootloader,
         {"short@flash-write:0"},
         kBootDone,
         "not noticed: write answers are not judged"},
        {R::kInBootloader,
         {"repeat@flash-write:1"},
         kBootDone,
         "not noticed: write answers are not judged"},
        {R::kInBootloader, {"silence@flash-write:0+"}, Boot({"14a", "14!"}), kGoneQuiet},
        {R::kInBootloader, {"silence@flash-write:7+"}, Boot({"14a", "14!"}), kGoneQuiet},
        {R::kInBootloader,
         {"short@flash-write:300+"},
         Boot({"14a", "14!"}),
         "half of a one-byte answer is none at all: a programmer gone quiet"},
        {R::kInBootloader,
         {"silence@flash-write:5", "silence@flash-write:6"},
         kBootDone,
         kLostAnswers},
        {R::kInBootloader,
         {"silence@flash-write:502+"},
         kBootDone,
         "two silent answers, then the phase's last frame is behind it; the verify finds every "
         "frame stored"},
        {R::kInBootloader,
         {"wrong@flash-write:0+"},
         kBootDone,
         "not noticed: no write answer is judged, however many are wrong"},
        {R::kInBootloader,
         {"garbage@flash-write:0"},
         Boot({"15b", "15!"}),
         "the extra byte is read as the next frame's answer, and so down the phase; the first "
         "verify reply then starts with the last one and differs"},
        {R::kInBootloader,
         {"garbage@flash-write:503"},
         Boot({"15b", "15!"}),
         "the extra byte starts the first verify reply, which then differs"},
        {R::kInBootloader, {"hangup@flash-write:0"}, Boot({"14a", "14!"}), nullptr},
        {R::kInBootloader, {"hangup@flash-write:7"}, Boot({"14a", "14!"}), nullptr},
        {R::kInBootloader, {"hangup@flash-write:503"}, Boot({"14a", "14!"}), nullptr},

        {R::kInBootloader, {"silence@flash-verify:0"}, Boot({"15b", "15!"}), kPreset},
        {R::kInBootloader, {"silence@flash-verify:503"}, Boot({"15b", "15!"}), kPreset},
        {R::kInBootloader, {"wrong@flash-verify:0"}, Boot({"15b", "15!"}), nullptr},
        {R::kInBootloader, {"short@flash-verify:0"}, Boot({"15b", "15!"}), kPreset},
        {R::kInBootloader, {"short@flash-verify:20"}, Boot({"15b", "15!"}), kPreset},
        {R::kInBootloader, {"garbage@flash-verify:0"}, Boot({"15b", "15!"}), nullptr},
        {R::kInBootloader, {"corrupt@flash-verify:10"}, Boot({"15b", "15!"}), nullptr},
        {R::kInBootloader,
         {"corrupt@flash-verify:503"},
         Boot({"15b", "15!"}),
         "the last block is judged as closely as the first"},
        {R::kInBootloader,
         {"repeat@flash-verify:1"},
         Boot({"15b", "15!"}),
         "no two neighbouring blocks of the image are alike"},
        {R::kInBootloader, {"hangup@flash-verify:0"}, Boot({"15a", "15!"}), nullptr},
        {R::kInBootloader, {"hangup@flash-verify:7"}, Boot({"15a", "15!"}), nullptr},

        {R::kInBootloader,
         {"silence@eeprom-write:0"},
         kBootDone,
         "not noticed: write answers are not judged"},
        {R::kInBootloader,
         {"wrong@eeprom-write:0"},
         kBootDone,
         "not noticed: write answers are not judged"},
        {R::kInBootloader,
         {"short@eeprom-write:0"},
         kBootDone,
         "not noticed: write answers are not judged"},
        {R::kInBootloader, {"silence@eeprom-write:0+"}, Boot({"16a", "16!"}), kGoneQuiet},
        {R::kInBootloader,
         {"silence@eeprom-write:1+"},
         Boot({"16a", "16!"}),
         "the third silent answer is the phase's last frame's: the phase still ends there"},
        {R::kInBootloader,
         {"silence@eeprom-write:2+"},
         kBootDone,
         "two silent answers, then the phase is over; the verify finds every frame stored"},
        {R::kInBootloader,
         {"silence@eeprom-write:0", "silence@eeprom-write:1"},
         kBootDone,
         kLostAnswers},
        {R::kInBootloader,
         {"garbage@eeprom-write:0"},
         Boot({"17b", "17!"}),
         "the extra byte runs down the phase and starts the first verify reply"},
        {R::kInBootloader, {"hangup@eeprom-write:0"}, Boot({"16a", "16!"}), nullptr},
        {R::kInBootloader, {"hangup@eeprom-write:2"}, Boot({"16a", "16!"}), nullptr},

        {R::kInBootloader, {"silence@eeprom-verify:0"}, Boot({"17b", "17!"}), kPreset},
        {R::kInBootloader, {"silence@eeprom-verify:3"}, Boot({"17b", "17!"}), kPreset},
        {R::kInBootloader, {"wrong@eeprom-verify:0"}, Boot({"17b", "17!"}), nullptr},
        {R::kInBootloader, {"short@eeprom-verify:0"}, Boot({"17b", "17!"}), kPreset},
        {R::kInBootloader, {"garbage@eeprom-verify:0"}, Boot({"17b", "17!"}), nullptr},
        {R::kInBootloader, {"corrupt@eeprom-verify:2"}, Boot({"17b", "17!"}), nullptr},
        {R::kInBootloader, {"hangup@eeprom-verify:0"}, Boot({"17a", "17!"}), nullptr},
        {R::kInBootloader, {"hangup@eeprom-verify:1"}, Boot({"17a", "17!"}), nullptr},

        {R::kInBootloader,
         {"silence@e7"},
         Boot({"e2"}),
         "the closing box is the only report; the status line keeps \"Upgrading\""},
        {R::kInBootloader, {"wrong@e7"}, Boot({"e2"}), "the status line keeps \"Upgrading\""},
        {R::kInBootloader, {"short@e7"}, Boot({"e2"}), kOneByteShort},
        {R::kInBootloader, {"garbage@e7"}, Boot({"e2"}), "the status line keeps \"Upgrading\""},
        {R::kInBootloader, {"hangup@e7"}, Boot({"e1"}), "the status line keeps \"Upgrading\""},

        // ---- Socket road: the set-up exchanges share one reply cell, never cleared.
        {R::kSocket, {"silence@setup-88"}, Socket({"5a", "5!"}), "the cell keeps 0"},
        {R::kSocket, {"wrong@setup-88"}, Socket({"5a", "5!"}), nullptr},
        {R::kSocket, {"short@setup-88"}, Socket({"5a", "5!"}), kOneByteShort},
        {R::kSocket, {"garbage@setup-88"}, Socket({"5a", "5!"}), nullptr},
        {R::kSocket, {"hangup@setup-88"}, Socket({"e1", "6!"}), kSetupHangUp},
        {R::kSocket, {"silence@setup-81"}, Socket({"5b", "5!"}), "the cell keeps 0xAB"},
        {R::kSocket, {"wrong@setup-81"}, Socket({"5b", "5!"}), nullptr},
        {R::kSocket, {"short@setup-81"}, Socket({"5b", "5!"}), kOneByteShort},
        {R::kSocket, {"garbage@setup-81"}, Socket({"5b", "5!"}), nullptr},
        {R::kSocket, {"hangup@setup-81"}, Socket({"e1", "6!"}), kSetupHangUp},
        {R::kSocket, {"silence@setup-block1"}, Socket({"5c", "5!"}), "the cell keeps 0x81"},
        {R::kSocket, {"wrong@setup-block1"}, Socket({"5c", "5!"}), nullptr},
        {R::kSocket, {"short@setup-block1"}, Socket({"5c", "5!"}), kOneByteShort},
        {R::kSocket, {"garbage@setup-block1"}, Socket({"5c", "5!"}), nullptr},
        {R::kSocket, {"hangup@setup-block1"}, Socket({"e1", "6!"}), kSetupHangUp},
        {R::kSocket, {"silence@setup-82"}, Socket({"5d", "5!"}), "the cell keeps 0x00"},
        {R::kSocket, {"wrong@setup-82"}, Socket({"5d", "5!"}), nullptr},
        {R::kSocket, {"short@setup-82"}, Socket({"5d", "5!"}), kOneByteShort},
        {R::kSocket, {"garbage@setup-82"}, Socket({"5d", "5!"}), nullptr},
        {R::kSocket, {"hangup@setup-82"}, Socket({"e1", "6!"}), kSetupHangUp},
        {R::kSocket, {"silence@setup-block2"}, Socket({"5e", "5!"}), "the cell keeps 0x82"},
        {R::kSocket, {"wrong@setup-block2"}, Socket({"5e", "5!"}), nullptr},
        {R::kSocket, {"short@setup-block2"}, Socket({"5e", "5!"}), kOneByteShort},
        {R::kSocket, {"garbage@setup-block2"}, Socket({"5e", "5!"}), nullptr},
        {R::kSocket, {"hangup@setup-block2"}, Socket({"e1", "6!"}), kSetupHangUp},
        {R::kSocket, {"silence@setup-8f"}, kSocketDone, kUnjudged},
        {R::kSocket, {"wrong@setup-8f"}, kSocketDone, kUnjudged},
        {R::kSocket, {"short@setup-8f"}, kSocketDone, kUnjudged},
        {R::kSocket,
         {"garbage@setup-8f"},
         Socket({"e2", "6!"}),
         "the extra byte is read as the echo of 'Q'"},
        {R::kSocket, {"hangup@setup-8f"}, Socket({"e1", "6!"}), nullptr},

        // ---- Socket road: the memory phases.
        {R::kSocket, {"silence@cmd-Q"}, Socket({"e2", "6!"}), nullptr},
        {R::kSocket, {"wrong@cmd-Q"}, Socket({"e2", "6!"}), nullptr},
        {R::kSocket, {"short@cmd-Q"}, Socket({"e2", "6!"}), kOneByteShort},
        {R::kSocket, {"garbage@cmd-Q"}, Socket({"e2", "6!"}), nullptr},
        {R::kSocket, {"hangup@cmd-Q"}, Socket({"e1", "6!"}), nullptr},
        {R::kSocket,
         {"silence@Q-block:0"},
         kSocketDone,
         "not noticed: block answers are not judged"},
        {R::kSocket, {"wrong@Q-block:0"}, kSocketDone, "not noticed: block answers are not judged"},
        {R::kSocket, {"short@Q-block:0"}, kSocketDone, "not noticed: block answers are not judged"},
        {R::kSocket,
         {"silence@Q-block:0+"},
         kSocketDone,
         "not noticed: every block waits out its reply timeout; the chip took them all"},
        {R::kSocket,
         {"garbage@Q-block:0"},
         Socket({"e2", "7!"}),
         "the extra byte runs down the phase, past the closing byte, and is read as the echo of "
         "'T'"},
        {R::kSocket, {"hangup@Q-block:0"}, Socket({"6a", "6!"}), nullptr},
        {R::kSocket, {"silence@Q-close"}, kSocketDone, kUnjudged},
        {R::kSocket, {"wrong@Q-close"}, kSocketDone, kUnjudged},
        {R::kSocket, {"short@Q-close"}, kSocketDone, kUnjudged},
        {R::kSocket, {"garbage@Q-close"}, Socket({"e2", "7!"}), kDrift},
        {R::kSocket,
         {"hangup@Q-close"},
         Socket({"6a", "6!"}),
         "the closing byte follows the last block's answer at once: the line is dead before that "
         "answer is read"},

        {R::kSocket,
         {"silence@cmd-T"},
         Socket({"e2", "7!"}),
         "the first block's first byte comes in the echo's place"},
        {R::kSocket, {"wrong@cmd-T"}, Socket({"e2", "7!"}), nullptr},
        {R::kSocket, {"short@cmd-T"}, Socket({"e2", "7!"}), kOneByteShort},
        {R::kSocket, {"garbage@cmd-T"}, Socket({"e2", "7!"}), nullptr},
        {R::kSocket, {"hangup@cmd-T"}, Socket({"e1", "7!"}), nullptr},
        {R::kSocket,
         {"silence@T-block:0"},
         Socket({"7a", "7!"}),
         "the second block comes in the first one's place"},
        {R::kSocket, {"silence@T-block:1023"}, Socket({"7a", "7!"}), kPreset},
        {R::kSocket, {"wrong@T-block:0"}, Socket({"7a", "7!"}), nullptr},
        {R::kSocket, {"short@T-block:0"}, Socket({"7a", "7!"}), nullptr},
        {R::kSocket, {"garbage@T-block:0"}, Socket({"7a", "7!"}), nullptr},
        {R::kSocket, {"corrupt@T-block:5"}, Socket({"7a", "7!"}), nullptr},
        {R::kSocket, {"repeat@T-block:1"}, Socket({"7a", "7!"}), nullptr},
        {R::kSocket, {"hangup@T-block:0"}, Socket({"e1", "7!"}), kStreamedHangUp},
        {R::kSocket, {"silence@T-close"}, kSocketDone, kUnjudged},
        {R::kSocket, {"wrong@T-close"}, kSocketDone, kUnjudged},
        {R::kSocket, {"short@T-close"}, kSocketDone, kUnjudged},
        {R::kSocket,
         {"garbage@T-close"},
         Socket({"e2", "8!"}),
         "the extra byte is read as the echo of 'i'"},
        {R::kSocket, {"hangup@T-close"}, Socket({"e1", "7!"}), kStreamedHangUp},

        {R::kSocket, {"silence@cmd-i"}, Socket({"e2", "8!"}), nullptr},
        {R::kSocket, {"wrong@cmd-i"}, Socket({"e2", "8!"}), nullptr},
        {R::kSocket, {"short@cmd-i"}, Socket({"e2", "8!"}), kOneByteShort},
        {R::kSocket, {"garbage@cmd-i"}, Socket({"e2", "8!"}), nullptr},
        {R::kSocket, {"hangup@cmd-i"}, Socket({"e1", "8!"}), nullptr},
        {R::kSocket, {"silence@i-pair:0"}, kSocketDone, "not noticed: pair answers are not judged"},
        {R::kSocket, {"wrong@i-pair:0"}, kSocketDone, "not noticed: pair answers are not judged"},
        {R::kSocket, {"short@i-pair:0"}, kSocketDone, "not noticed: pair answers are not judged"},
        {R::kSocket,
         {"garbage@i-pair:0"},
         Socket({"e2", "9!"}),
         "the extra byte runs down the phase and is read as the echo of 'd'"},
        {R::kSocket, {"hangup@i-pair:0"}, Socket({"8a", "8!"}), nullptr},
        {R::kSocket, {"silence@i-close"}, kSocketDone, kUnjudged},
        {R::kSocket, {"wrong@i-close"}, kSocketDone, kUnjudged},
        {R::kSocket, {"short@i-close"}, kSocketDone, kUnjudged},
        {R::kSocket, {"garbage@i-close"}, Socket({"e2", "9!"}), kDrift},
        {R::kSocket,
         {"hangup@i-close"},
         Socket({"8a", "8!"}),
         "the closing byte follows the last pair's answer at once"},

        {R::kSocket,
         {"silence@cmd-d"},
         Socket({"e2", "9!"}),
         "the first block's first byte comes in the echo's place"},
        {R::kSocket, {"wrong@cmd-d"}, Socket({"e2", "9!"}), nullptr},
        {R::kSocket, {"short@cmd-d"}, Socket({"e2", "9!"}), kOneByteShort},
        {R::kSocket, {"garbage@cmd-d"}, Socket({"e2", "9!"}), nullptr},
        {R::kSocket, {"hangup@cmd-d"}, Socket({"e1", "9!"}), nullptr},
        {R::kSocket, {"silence@d-block:0"}, Socket({"9a", "9!"}), nullptr},
        {R::kSocket, {"wrong@d-block:0"}, Socket({"9a", "9!"}), nullptr},
        {R::kSocket, {"short@d-block:0"}, Socket({"9a", "9!"}), nullptr},
        {R::kSocket, {"garbage@d-block:0"}, Socket({"9a", "9!"}), nullptr},
        {R::kSocket, {"corrupt@d-block:3"}, Socket({"9a", "9!"}), nullptr},
        {R::kSocket, {"hangup@d-block:0"}, Socket({"e1", "9!"}), kStreamedHangUp},
        {R::kSocket, {"silence@d-close"}, kSocketDone, kUnjudged},
        {R::kSocket, {"wrong@d-close"}, kSocketDone, kUnjudged},
        {R::kSocket, {"short@d-close"}, kSocketDone, kUnjudged},
        {R::kSocket,
         {"garbage@d-close"},
         Socket({"e2", "10!"}),
         "the extra byte is read as the echo of 'h'"},
        {R::kSocket, {"hangup@d-close"}, Socket({"e1", "9!"}), kStreamedHangUp},

        {R::kSocket, {"silence@cmd-h"}, Socket({"e2", "10!"}), nullptr},
        {R::kSocket, {"wrong@cmd-h"}, Socket({"e2", "10!"}), nullptr},
        {R::kSocket, {"short@cmd-h"}, Socket({"e2", "10!"}), kOneByteShort},
        {R::kSocket, {"garbage@cmd-h"}, Socket({"e2", "10!"}), nullptr},
        {R::kSocket, {"hangup@cmd-h"}, Socket({"e1", "10!"}), nullptr},
        {R::kSocket,
         {"silence@h-group"},
         Socket({"10b", "10!"}),
         "the nine bytes that follow come in the group's place"},
        {R::kSocket, {"wrong@h-group"}, Socket({"10b", "10!"}), nullptr},
        {R::kSocket, {"short@h-group"}, Socket({"10b", "10!"}), nullptr},
        {R::kSocket, {"garbage@h-group"}, Socket({"10b", "10!"}), nullptr},
        {R::kSocket, {"corrupt@h-group"}, Socket({"10b", "10!"}), nullptr},
        {R::kSocket, {"hangup@h-group"}, Socket({"10a", "10!"}), nullptr},
        {R::kSocket, {"silence@nine"}, kSocketDone, kUnjudged},
        {R::kSocket, {"wrong@nine"}, kSocketDone, kUnjudged},
        {R::kSocket, {"short@nine"}, kSocketDone, kUnjudged},
        {R::kSocket,
         {"garbage@nine"},
         Socket({"e2", "12a", "12!"}),
         "the extra byte is read as the echo of the configuration's opening 0x8E"},
        {R::kSocket,
         {"hangup@nine"},
         Socket({"10a", "10!"}),
         "the nine bytes follow the group's answer at once: the line is dead before it is read"},

        // ---- Socket road: the configuration. Its echoes are counted together: 0 to 5 the
        // opening sequence, 6 to 12 the first register write ('p', then 0x8E 0x30 0x00, the
        // selector, 0x00 0x01), 48 the closing 'p'.
        {R::kSocket, {"silence@config-echo:0"}, Socket({"e2", "12a", "12!"}), nullptr},
        {R::kSocket, {"wrong@config-echo:0"}, Socket({"e2", "12a", "12!"}), nullptr},
        {R::kSocket, {"short@config-echo:0"}, Socket({"e2", "12a", "12!"}), kOneByteShort},
        {R::kSocket, {"garbage@config-echo:0"}, Socket({"e2", "12a", "12!"}), nullptr},
        {R::kSocket, {"hangup@config-echo:0"}, Socket({"e1", "12a", "12!"}), nullptr},
        {R::kSocket, {"silence@config-echo:1"}, Socket({"e2", "12b", "12!"}), nullptr},
        {R::kSocket, {"wrong@config-echo:1"}, Socket({"e2", "12b", "12!"}), nullptr},
        {R::kSocket, {"short@config-echo:1"}, Socket({"e2", "12b", "12!"}), kOneByteShort},
        {R::kSocket, {"garbage@config-echo:1"}, Socket({"e2", "12b", "12!"}), nullptr},
        {R::kSocket, {"hangup@config-echo:1"}, Socket({"e1", "12b", "12!"}), nullptr},
        {R::kSocket,
         {"silence@config-echo:2"},
         Socket({"e2", "12c", "12!"}),
         "the other two zeros still go, and are echoed"},
        {R::kSocket, {"wrong@config-echo:2"}, Socket({"e2", "12c", "12!"}), nullptr},
        {R::kSocket, {"short@config-echo:2"}, Socket({"e2", "12c", "12!"}), kOneByteShort},
        {R::kSocket,
         {"garbage@config-echo:2"},
         Socket({"e2", "e2", "12c", "12!"}),
         "the extra byte is read as the second zero's echo; the third reads the second's"},
        {R::kSocket,
         {"hangup@config-echo:2"},
         Socket({"e1", "e1", "e1", "12c", "12!"}),
         "all three zeros are sent whatever the earlier ones gave"},
        {R::kSocket, {"silence@config-echo:3"}, Socket({"e2", "12c", "12!"}), nullptr},
        {R::kSocket, {"wrong@config-echo:3"}, Socket({"e2", "12c", "12!"}), nullptr},
        {R::kSocket, {"short@config-echo:3"}, Socket({"e2", "12c", "12!"}), kOneByteShort},
        {R::kSocket, {"garbage@config-echo:3"}, Socket({"e2", "e2", "12c", "12!"}), kDrift},
        {R::kSocket, {"hangup@config-echo:3"}, Socket({"e1", "e1", "12c", "12!"}), nullptr},
        {R::kSocket, {"silence@config-echo:4"}, Socket({"e2", "12c", "12!"}), nullptr},
        {R::kSocket, {"wrong@config-echo:4"}, Socket({"e2", "12c", "12!"}), nullptr},
        {R::kSocket, {"short@config-echo:4"}, Socket({"e2", "12c", "12!"}), kOneByteShort},
        {R::kSocket,
         {"garbage@config-echo:4"},
         Socket({"e2", "12c", "12!"}),
         "the zeros are judged before 0x01 goes"},
        {R::kSocket, {"hangup@config-echo:4"}, Socket({"e1", "12c", "12!"}), nullptr},
        {R::kSocket, {"silence@config-echo:5"}, Socket({"e2", "12d", "12!"}), nullptr},
        {R::kSocket, {"wrong@config-echo:5"}, Socket({"e2", "12d", "12!"}), nullptr},
        {R::kSocket, {"short@config-echo:5"}, Socket({"e2", "12d", "12!"}), kOneByteShort},
        {R::kSocket, {"garbage@config-echo:5"}, Socket({"e2", "12d", "12!"}), nullptr},
        {R::kSocket, {"hangup@config-echo:5"}, Socket({"e1", "12d", "12!"}), nullptr},

        // The first register's 'p': the programmer takes the next two 'p's as its value, so
        // the second write loses its echo too and the third reads the value's repeat.
        {R::kSocket,
         {"silence@config-echo:6"},
         Socket({"e2", "w1", "e2", "w1", "w2", "12e", "12!"}),
         "the programmer takes the next two 'p's for the value it awaits; the other three "
         "registers are written"},
        {R::kSocket,
         {"wrong@config-echo:6"},
         Socket({"e2", "w1", "e2", "w1", "w2", "12e", "12!"}),
         nullptr},
        {R::kSocket,
         {"short@config-echo:6"},
         Socket({"e2", "w1", "e2", "w1", "w2", "12e", "12!"}),
         kOneByteShort},
        {R::kSocket,
         {"garbage@config-echo:6"},
         Socket({"e2", "w1", "e2", "w1", "w2", "12e", "12!"}),
         "the extra byte is read as the second 'p''s echo, which the programmer never sends"},
        {R::kSocket,
         {"hangup@config-echo:6"},
         Socket(DeadRegisterWrites(6)),
         "every register write is still made, and fails"},
        {R::kSocket, {"silence@p-value:0"}, Socket({"w2", "12e", "12!"}), kPreset},
        {R::kSocket,
         {"silence@p-value:4"},
         Socket({"w2", "12e", "12!"}),
         "the zero value cannot pass for its own repeat: the cells are pre-set to its complement"},
        {R::kSocket, {"wrong@p-value:0"}, Socket({"w2", "12e", "12!"}), nullptr},
        {R::kSocket, {"short@p-value:0"}, Socket({"w2", "12e", "12!"}), kPreset},
        {R::kSocket, {"corrupt@p-value:0"}, Socket({"w2", "12e", "12!"}), nullptr},
        {R::kSocket,
         {"garbage@p-value:0"},
         Socket({"w2", "e2", "w1", "w2", "12e", "12!"}),
         "the burst's fourth byte is read as the next 'p''s echo; that 'p' then starts a value"},
        {R::kSocket, {"hangup@p-value:0"}, SocketThen({"w2"}, DeadRegisterWrites(5)), nullptr},
        {R::kSocket,
         {"silence@config-echo:7"},
         Socket({"e2", "w3", "w4", "12e", "12!"}),
         "0x30 still goes after a lost 0x8E; the next register write still runs"},
        {R::kSocket, {"wrong@config-echo:7"}, Socket({"e2", "w3", "w4", "12e", "12!"}), nullptr},
        {R::kSocket,
         {"short@config-echo:7"},
         Socket({"e2", "w3", "w4", "12e", "12!"}),
         kOneByteShort},
        {R::kSocket,
         {"garbage@config-echo:7"},
         Socket({"e2", "w3", "e2", "w4", "e2", "w1", "w2", "12e", "12!"}),
         kDrift},
        {R::kSocket,
         {"hangup@config-echo:7"},
         SocketThen({"e1", "w3", "e1", "w4"}, DeadRegisterWrites(5)),
         nullptr},
        {R::kSocket, {"silence@config-echo:8"}, Socket({"e2", "w4", "12e", "12!"}), nullptr},
        {R::kSocket, {"wrong@config-echo:8"}, Socket({"e2", "w4", "12e", "12!"}), nullptr},
        {R::kSocket, {"short@config-echo:8"}, Socket({"e2", "w4", "12e", "12!"}), kOneByteShort},
        {R::kSocket,
         {"garbage@config-echo:8"},
         Socket({"e2", "w4", "e2", "w1", "w2", "12e", "12!"}),
         kDrift},
        {R::kSocket,
         {"hangup@config-echo:8"},
         SocketThen({"e1", "w4"}, DeadRegisterWrites(5)),
         nullptr},
        {R::kSocket,
         {"silence@config-echo:9"},
         Socket({"e2", "w5", "w2", "12e", "12!"}),
         "the programmer takes the next 'p' for the selector it awaits, and the value after it is "
         "not repeated"},
        {R::kSocket, {"wrong@config-echo:9"}, Socket({"e2", "w5", "w2", "12e", "12!"}), nullptr},
        {R::kSocket,
         {"short@config-echo:9"},
         Socket({"e2", "w5", "w2", "12e", "12!"}),
         kOneByteShort},
        {R::kSocket,
         {"garbage@config-echo:9"},
         Socket({"e2", "w5", "e2", "w1", "w2", "e2", "w1", "w2", "12e", "12!"}),
         "one byte behind, two register writes in a row lose their step; the last one is written"},
        {R::kSocket,
         {"hangup@config-echo:9"},
         SocketThen({"e1", "w5"}, DeadRegisterWrites(5)),
         nullptr},
        {R::kSocket,
         {"silence@config-echo:10"},
         Socket({"e2", "w5", "12e", "12!"}),
         "the selector's box has the text of the 0x00 before it"},
        {R::kSocket, {"wrong@config-echo:10"}, Socket({"e2", "w5", "12e", "12!"}), nullptr},
        {R::kSocket, {"short@config-echo:10"}, Socket({"e2", "w5", "12e", "12!"}), kOneByteShort},
        {R::kSocket,
         {"garbage@config-echo:10"},
         Socket({"e2", "w5", "e2", "w1", "w2", "12e", "12!"}),
         kDrift},
        {R::kSocket,
         {"hangup@config-echo:10"},
         SocketThen({"e1", "w5"}, DeadRegisterWrites(5)),
         nullptr},
        {R::kSocket, {"silence@config-echo:11"}, Socket({"e2", "w6", "12e", "12!"}), nullptr},
        {R::kSocket, {"wrong@config-echo:11"}, Socket({"e2", "w6", "12e", "12!"}), nullptr},
        {R::kSocket, {"short@config-echo:11"}, Socket({"e2", "w6", "12e", "12!"}), kOneByteShort},
        {R::kSocket,
         {"garbage@config-echo:11"},
         Socket({"e2", "w6", "e2", "w1", "w2", "12e", "12!"}),
         kDrift},
        {R::kSocket,
         {"hangup@config-echo:11"},
         SocketThen({"e1", "w6"}, DeadRegisterWrites(5)),
         nullptr},
        {R::kSocket, {"silence@config-echo:12"}, Socket({"e2", "w7", "12e", "12!"}), nullptr},
        {R::kSocket, {"wrong@config-echo:12"}, Socket({"e2", "w7", "12e", "12!"}), nullptr},
        {R::kSocket, {"short@config-echo:12"}, Socket({"e2", "w7", "12e", "12!"}), kOneByteShort},
        {R::kSocket,
         {"garbage@config-echo:12"},
         Socket({"e2", "w7", "e2", "w1", "w2", "12e", "12!"}),
         kDrift},
        {R::kSocket,
         {"hangup@config-echo:12"},
         SocketThen({"e1", "w7"}, DeadRegisterWrites(5)),
         nullptr},
        {R::kSocket, {"silence@config-echo:48"}, Socket({"e2", "12e", "12!"}), "the closing 'p'"},
        {R::kSocket, {"wrong@config-echo:48"}, Socket({"e2", "12e", "12!"}), nullptr},
        {R::kSocket, {"short@config-echo:48"}, Socket({"e2", "12e", "12!"}), kOneByteShort},
        {R::kSocket, {"garbage@config-echo:48"}, Socket({"e2", "12e", "12!"}), nullptr},
        {R::kSocket, {"hangup@config-echo:48"}, Socket({"e1", "12e", "12!"}), nullptr},
        {R::kSocket, {"silence@config-close"}, Socket({"12f", "12!"}), kPreset},
        {R::kSocket, {"wrong@config-close"}, Socket({"12f", "12!"}), nullptr},
        {R::kSocket, {"short@config-close"}, Socket({"12f", "12!"}), kPreset},
        {R::kSocket, {"garbage@config-close"}, Socket({"12f", "12!"}), nullptr},
        {R::kSocket, {"corrupt@config-close"}, Socket({"12f", "12!"}), nullptr},
        {R::kSocket, {"hangup@config-close"}, Socket({"12f", "12!"}), nullptr},
        // The programmer answers the opening sequence and then falls silent: fourteen boxes.
        {R::kSocket,
         {"silence@config-echo:6+", "silence@p-value:0+", "silence@config-close"},
         Socket({"e2", "w1", "e2", "w1", "e2", "w1", "e2", "w1", "e2", "w1", "e2", "w1", "e2",
                 "12e", "12!"}),
         "each register write shows e2 and w1, the closing 'p' e2, then the phase's box"},
    };
    // Echo numbers late in the configuration follow from its shape: 6 opening echoes and 7 for
    // each of the six register writes put the closing 'p' at 6 + 6 * 7 = 48. The values' repeats
    // are counted apart, as p-value 0 to 5. In the last row six pairs of "e2" and "w1" make twelve
    // error boxes, and the closing 'p' and the phase add one each.
    return cells;
}

}   // namespace

// Hands out one shared table by reference. It is const and lives until the program ends, so a
// caller may keep references to its rows.
const std::vector<SMatrixCell>& FaultMatrix()
{
    // Built on the first call, not at start-up, because BuildMatrix() copies lists such as
    // kBootDone that must exist by then. Initialising a local static is thread-safe in C++11 and
    // later.
    static const std::vector<SMatrixCell> cells = BuildMatrix();
    return cells;
}

SSimConfig MatrixProgrammer(const SMatrixCell& cell)
{
    SSimConfig config;
    switch (cell.road) {
    case EMatrixRoad::kChallenge:
        config.firmwareVersion = 130;
        break;
    case EMatrixRoad::kPlain:
        config.firmwareVersion = 125;
        break;
    case EMatrixRoad::kInBootloader:
        config.state = ESimState::kBootloader;
        break;
    case EMatrixRoad::kSocket:
        config.firmwareVersion = 120;
        break;
    }
    AddFaults(config, cell.faults);
    return config;
}

// Turns a row's shorthand into the full event texts, one for one and in the same order, so that it
// can be compared with what a run recorded. Known words come from the map and the rest become
// communication errors: "14a" gives "box16:Communication error 14a", "13!" gives
// "status:Communication error 13!" and the bare "3" gives "status:Communication error 3".
std::vector<std::string> SpellEvents(const MatrixEvents& shorthand)
{
    // A new word used in the table needs an entry here. Without one it is taken for an error code
    // and spelt as a box, and the row then fails on a text that does not exist.
    static const std::map<std::string, std::string> named = {
        {"Connecting", "status:Connecting...."},
        {"Upgrading", "status:Upgrading.... please wait!"},
        {"Completed", "status:Upgrade completed!"},
        {"Unknown", "status:Unknown device state! Please check your hardware!"},
        {"Current", "status:Current operation"},
        {"Question", "box4:Put PIC 18F252 in ZIP socket and remove ICSP jumper."},
        {"MoveChip", "box0:Upgrade completed! Remove power and put PIC18F252 in DIL socket."},
    };
    std::vector<std::string> events;
    for (const std::string& token : shorthand) {
        // The map is asked first because its words contain letters and would otherwise be spelt as
        // error boxes.
        const auto known = named.find(token);
        if (known != named.end()) {
            events.push_back(known->second);
            continue;
        }
        // A number, with or without '!', is a phase's status text; a letter makes it a box.
        const bool numbered = std::all_of(token.begin(), token.end(), [](char c) {
            // The cast matters because isdigit() is undefined for a negative value, which a plain
            // char may hold.
            return std::isdigit(static_cast<unsigned char>(c)) || c == '!';
        });
        // One letter anywhere decides for the box: "12e" and "e11" are boxes, "12!" is a status
        // line. The std::string in the middle is what makes the + signs join text, since two
        // character pointers cannot be added.
        events.push_back((numbered ? "status:" : "box16:") + std::string("Communication error ") +
                         token);
    }
    return events;
}

// Judges by the last event alone, so an error on the way does not count: the plain road's lost
// entry echo shows "e2" and still ends in "Completed". The reverse holds too: a lost reply to the
// closing 0xE7 leaves "e2" last, and the row counts as not completed although the flash and EEPROM
// phases went through. It reads the shorthand, not the texts from SpellEvents().
bool ExpectsCompletion(const SMatrixCell& cell)
{
    // The check for an empty list has to come first, because back() on an empty vector is
    // undefined.
    return !cell.expected.empty() &&
           (cell.expected.back() == "Completed" || cell.expected.back() == "MoveChip");
}

// Makes a name of letters, digits and underscores, the characters GoogleTest accepts in a
// parameter's name. "silence@flash-write:0+" on the in-bootloader road becomes
// "InBootloader_silence_at_flash_write_0_onward". Several faults follow one another in the row's
// order. Since '-' and ':' both turn into '_', two rows get different names only if their faults
// differ in more than that.
std::string CellName(const SMatrixCell& cell)
{
    // Indexed by the road's numeric value, so the names must stand in the order of the
    // enumerators; a road added to the enum needs its name at the same position, or the index runs
    // off the array.
    static const char* const roads[] = {"Challenge", "Plain", "InBootloader", "Socket"};
    std::string name = roads[static_cast<int>(cell.road)];
    for (const std::string& fault : cell.faults) {
        name += "_";
        for (const char c : fault) {
            // "@" and "+" are spelt as words because they carry meaning: without "_onward" the
            // rows for "silence@flash-write:0" and "silence@flash-write:0+" would share one name.
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
            else if (c == '@')
                name += "_at_";
            else if (c == '+')
                name += "_onward";
            else
                name += '_';
        }
    }
    return name;
}

// An upper bound in milliseconds for one update: each read is taken to wait out its whole reply
// timeout, and the fixed pauses are added. The time the bytes need on the line is not counted. The
// counts repeat the shape of the two roads, so an exchange or a pause added to the update
// procedure has to be added here as well.
std::uint64_t LongestPressMs()
{
    // Reads the socket road makes when every answer is right: the probe, SV and DV; six set-up
    // exchanges; 'Q' with 1024 blocks and its closing byte, 'T' likewise; 'i' with 128 pairs and
    // its closing byte; 'd' with 8 blocks and its closing byte; 'h' and its group; the nine
    // bytes; the configuration's six opening echoes, six register writes of eight exchanges
    // each, the closing 'p' and the closing value. Its pauses: the DTR pulse, before DV, before
    // the road, before and after the configuration.
    constexpr std::uint64_t kSocketReads =
        3 + 6 + 2 * (1 + 1024 + 1) + (1 + 128 + 1) + (1 + 8 + 1) + 2 + 1 + (6 + 6 * 8 + 2);
    // Comes to 2700 ms, beside 2260 reads: 9 before the memory phases, 2052 for 'Q' and 'T', 130
    // for 'i', 10 for 'd', 3 for 'h' and the nine bytes, and 56 for the configuration.
    constexpr std::uint64_t kSocketPausesMs = 500 + 500 + 200 + 500 + 1000;
    // The bootloader road: the probe and SV, the challenge entry's eleven exchanges, 0xE5, 504
    // frames and 504 verifies, 4 and 4 for the EEPROM, 0xE7; the pulse, the entry's pause, four
    // between the phases and one before the close.
    constexpr std::uint64_t kBootloaderReads = 2 + 11 + 1 + 2 * 504 + 2 * 4 + 1;
    // Comes to 1300 ms beside 1031 reads, of which 1008 are the flash frames and their verifies.
    // The challenge entry is the one counted because its eleven exchanges outlast the plain
    // entry's single one.
    constexpr std::uint64_t kBootloaderPausesMs = 500 + 500 + 4 * 50 + 100;
    // With the present counts the socket road is the longer one for any timeout, having both more
    // reads and longer pauses. A timeout of 100 ms, for example, would give 2700 + 226000 = 228700
    // ms against 1300 + 103100 = 104400 ms. Taking the larger keeps the bound right if the counts
    // change.
    return std::max(kSocketPausesMs + kSocketReads * kReplyTimeoutMs,
                    kBootloaderPausesMs + kBootloaderReads * kReplyTimeoutMs);
}

// GoogleTest finds this by argument-dependent lookup and uses it to show a row in its messages;
// without it the row would appear as a dump of raw bytes. It therefore stands outside the unnamed
// namespace.
void PrintTo(const SMatrixCell& cell, std::ostream* os)
{
    *os << CellName(cell);
}
