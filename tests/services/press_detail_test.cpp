// The line every front end shows once a press has failed: the same words for the same failure.

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/failure_meanings.h"
#include "services/open_failure_words.h"
#include "services/press_record.h"
#include "update/front_end.h"

namespace {

// Builds a failure without a holder: holderId and holderName keep their defaults, and Busy and
// SessionOf fill them in afterwards. The reason is passed as literal text instead of being looked
// up from the code, so the expected sentences hold whatever wording the system's own error texts
// have.
SOpenFailure Failure(EOpenFailureKind kind, int code, const std::string& device,
                     const std::string& reason)
{
    SOpenFailure failure;
    failure.kind = kind;
    failure.code = code;
    failure.device = device;
    failure.reason = reason;
    return failure;
}

// The port name is what the user gave, and failure.device is the path behind it. The expected text
// shows both when they differ, as in "COM3 (/dev/ttyS2)", and the name alone when they are equal
// ("/dev/ttyUSB0") or when the device is empty, as for the refused name.
struct SOpenCase {
    // Becomes the last part of the test's name through the generator lambda, so it must be unique
    // within the suite and hold only letters, digits and underscores, as GoogleTest requires.
    const char* label;
    std::string portName;
    SOpenFailure failure;
    std::string expected;
};

class OpenFailureDetail : public testing::TestWithParam<SOpenCase> {};

TEST_P(OpenFailureDetail, SaysTheReasonAndTheFix)
{
    // Unlike the road tests, this leaves portOpened at its default and fills in only the open
    // failure.
    SPressOutcome outcome;
    outcome.openFailure = GetParam().failure;
    CPressRecord record;
    // Both statuses are noted although neither may show in the result. "Communication error 2!"
    // has a meaning of its own for a road that broke, so the exact comparison proves that the open
    // failure takes precedence over the recorded texts.
    record.NoteStatus("Connecting....");
    record.NoteStatus("Communication error 2!");
    EXPECT_EQ(record.Detail(GetParam().portName, outcome), GetParam().expected);
}

SOpenFailure Busy()
{
    // This code differs from the EBUSY of the BusyHolderUnknown case, yet both expect the same "in
    // use by another program" wording: the kind picks the sentence, and the reason text does not
    // appear in it. The holder set below only adds "(process 4242 minicom)".
    SOpenFailure failure = Failure(EOpenFailureKind::kBusy, EWOULDBLOCK, "/dev/ttyUSB0",
                                   "Resource temporarily unavailable");
    failure.holderId = 4242;
    failure.holderName = "minicom";
    return failure;
}

// A terminal that belongs to another session. The reason stays empty because the sentence is made
// from the device and its holder: "/dev/pts/3", 2211 and "bash" give "/dev/pts/3 is the terminal
// of bash (process 2211)".
SOpenFailure SessionOf(const std::string& device, int processId, const std::string& name)
{
    SOpenFailure failure = Failure(EOpenFailureKind::kSessionTerminal, EPERM, device, "");
    failure.holderId = processId;
    failure.holderName = name;
    return failure;
}

// Each case compares the whole line, so a changed word or space fails it. Not found, permission,
// no UART and other carry the reason into the line; busy, not serial, console and refused name put
// their own words in its place. The "other" kind ends after the reason, with no advice.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OpenFailureDetail,
    testing::Values(
        SOpenCase{
            "NotFound", "COM3",
            Failure(EOpenFailureKind::kNotFound, ENOENT, "/dev/ttyS2", "No such file or directory"),
            "Cannot open COM3 (/dev/ttyS2): No such file or directory. Check the cable and the "
            "port name; COM Settings and korvel-update --list-ports show the ports of this "
            "machine."},
        SOpenCase{"BusyNamesTheHolder", "/dev/ttyUSB0", Busy(),
                  "Cannot open /dev/ttyUSB0: the port is in use by another program (process 4242 "
                  "minicom). Close that program and press again."},
        SOpenCase{
            "BusyHolderUnknown", "/dev/ttyUSB0",
            Failure(EOpenFailureKind::kBusy, EBUSY, "/dev/ttyUSB0", "Device or resource busy"),
            "Cannot open /dev/ttyUSB0: the port is in use by another program. Close that program "
            "and press again."},
        SOpenCase{
            "Permission", "ttyUSB0",
            Failure(EOpenFailureKind::kPermission, EACCES, "/dev/ttyUSB0", "Permission denied"),
            "Cannot open ttyUSB0 (/dev/ttyUSB0): Permission denied. Add your user to the dialout "
            "group (sudo usermod -aG dialout $USER) and log in again."},
        SOpenCase{
            "NotSerial", "/tmp/notes.txt",
            Failure(EOpenFailureKind::kNotSerial, ENOTTY, "/tmp/notes.txt",
                    "Inappropriate ioctl for device"),
            "Cannot open /tmp/notes.txt: that is not a serial port. Choose the programmer's port."},
        // A legacy port the driver registers with no chip behind it.
        SOpenCase{"NoUart", "COM3",
                  Failure(EOpenFailureKind::kNoUart, ENXIO, "/dev/ttyS2",
                          "there is no UART behind the name"),
                  "Cannot open COM3 (/dev/ttyS2): there is no UART behind the name. This machine "
                  "has no serial port by that name; choose the programmer's port (COM Settings and "
                  "korvel-update --list-ports show the ports of this machine)."},
        SOpenCase{
            "Console", "COM1",
            Failure(EOpenFailureKind::kConsole, EBUSY, "/dev/ttyS0", "Device or resource busy"),
            "Cannot open COM1 (/dev/ttyS0): it is this machine's console. Choose the programmer's "
            "port."},
        SOpenCase{"ControllingTerminal", "/dev/pts/3",
                  Failure(EOpenFailureKind::kControllingTerminal, EBUSY, "/dev/pts/3", ""),
                  "Cannot open /dev/pts/3: it is the terminal this program runs in. Choose the "
                  "programmer's port."},
        SOpenCase{"AnotherSessionsTerminal", "/dev/pts/3", SessionOf("/dev/pts/3", 2211, "bash"),
                  "Cannot open /dev/pts/3: /dev/pts/3 is the terminal of bash (process 2211). "
                  "Choose the programmer's port, or end that session first (a login prompt on a "
                  "serial port: stop its serial-getty service)."},
        SOpenCase{"AGettysPort", "COM2", SessionOf("/dev/ttyS1", 640, "agetty"),
                  "Cannot open COM2 (/dev/ttyS1): /dev/ttyS1 is the terminal of agetty (process "
                  "640). Choose the programmer's port, or end that session first (a login prompt "
                  "on a serial port: stop its serial-getty service)."},
        SOpenCase{"RefusedName", "../etc/passwd",
                  Failure(EOpenFailureKind::kRefusedName, EINVAL, "", "Invalid argument"),
                  "Cannot open ../etc/passwd: the name steps out of /dev/. Give a name under /dev/ "
                  "(ttyUSB0) or the device's full path."},
        SOpenCase{"Other", "/dev/ttyUSB0",
                  Failure(EOpenFailureKind::kOther, EIO, "/dev/ttyUSB0", "Input/output error"),
                  "Cannot open /dev/ttyUSB0: Input/output error."}),
    [](const testing::TestParamInfo<SOpenCase>& info) { return info.param.label; });

// What a press showed: status texts (plain) and boxes ("box:" + text, the stop icon).
struct SRoadCase {
    const char* label;
    std::vector<std::string> shown;
    std::string expected;
};

class RoadFailureDetail : public testing::TestWithParam<SRoadCase> {};

TEST_P(RoadFailureDetail, SaysWhatItMeansAndWhatToDo)
{
    CPressRecord record;
    // Noted before Start, so it belongs to an earlier press. As the first box decides what is
    // said, a Start that kept it would let this text stand in for the box of the road under test,
    // and the cases that bring a box of their own would fail.
    record.NoteBox("a box of the press before", kBoxIconHand, kAnswerOk);
    record.Start();
    for (const std::string& text : GetParam().shown) {
        // rfind with position 0 only matches at the start of the text, so this is a prefix test,
        // and substr(4) then drops the four characters of "box:". The exact text "No" stands for
        // the socket question answered with No; everything else is noted as a status.
        if (text.rfind("box:", 0) == 0)
            record.NoteBox(text.substr(4), kBoxIconHand, kAnswerOk);
        else if (text == "No")
            record.NoteBox(kDeclinedSocketRoad.text, kBoxYesNo, kAnswerNo);
        else
            record.NoteStatus(text);
    }
    // The port counts as opened here, so the line has to come from what the record noted and not
    // from openFailure, which stays untouched.
    SPressOutcome outcome;
    outcome.portOpened = true;
    EXPECT_EQ(record.Detail("COM3", outcome), GetParam().expected);
}

// The expected line puts the failing status's meaning first, then the first box's meaning, then
// the advice once, although the box is noted before that status. In FirstBoxCounts, "error 12!"
// gives "The configuration phase failed.", box e2 gives "The programmer did not echo a command.",
// and boxes w1 and 12e add nothing. With only a box or only a status that has a meaning, that one
// supplies the whole line.
INSTANTIATE_TEST_SUITE_P(
    Roads, RoadFailureDetail,
    testing::Values(
        SRoadCase{"LineDroppedDuringTheWrite",
                  {"Connecting....", "Upgrading.... please wait!", "box:Communication error 14a",
                   "Communication error 14!"},
                  "The program-memory write broke off: the line dropped, or the programmer stopped "
                  "answering. A program-memory block could not be sent, or three in a row got no "
                  "answer. Check the cable and press again: every road starts from the beginning."},
        SRoadCase{"ReadBackDiffers",
                  {"Connecting....", "Upgrading.... please wait!", "box:Communication error 15b",
                   "Communication error 15!"},
                  "The check of the program memory failed. A program-memory block read back "
                  "differs from what was written, or did not come. Press again: a programmer left "
                  "in its bootloader goes straight to the transfer."},
        SRoadCase{"StatusWithoutBox",
                  {"Connecting....", "Unknown device state! Please check your hardware!"},
                  "Nothing, or something else than the programmer, answered the state probe. Check "
                  "the cable, the power and the port: is the programmer on this port?"},
        // The closing command's failure leaves "Upgrading.... please wait!": the box speaks.
        SRoadCase{"ClosingCommandFailed",
                  {"Connecting....", "Upgrading.... please wait!", "box:Communication error e2"},
                  "The programmer did not echo a command. Check the cable and press again: every "
                  "road starts from the beginning."},
        // The first box is where the road broke; later boxes follow from it.
        SRoadCase{"FirstBoxCounts",
                  {"Upgrading.... please wait!", "box:Communication error e2",
                   "box:Communication error w1", "box:Communication error 12e",
                   "Communication error 12!"},
                  "The configuration phase failed. The programmer did not echo a command. Check "
                  "the cable and press again: every road starts from the beginning."},
        SRoadCase{"DeclinedSocketRoad",
                  {"Connecting....", "No"},
                  "You answered No: nothing was started and nothing on the programmer changed. "
                  "Press again when the blank chip is in the ZIP socket."}),
    [](const testing::TestParamInfo<SRoadCase>& info) { return info.param.label; });

// An adapter pulled out mid-road fails as a dead line does; its device gone, the words say so,
// naming the phase, whatever boxes came.
TEST(PressDetail, AnUnpluggedPortIsSaidToBeUnplugged)
{
    struct SCase {
        std::vector<std::string> statuses;
        std::string meaning;
    };
    // The phase named comes from the failing status: 14 is the program-memory write, 9 the check
    // of the data EEPROM, 2 the first exchange. The last case has no error status, so the line
    // falls back to "during the update".
    for (const SCase& c : std::vector<SCase>{
             {{"Connecting....", "Upgrading.... please wait!", "Communication error 14!"},
              "The port was unplugged during the program-memory write."},
             {{"Connecting....", "Communication error 9!"},
              "The port was unplugged during the check of the data EEPROM."},
             {{"Connecting....", "Communication error 2!"},
              "The port was unplugged during the first exchange."},
             {{"Connecting....", "Upgrading.... please wait!"},
              "The port was unplugged during the update."}}) {
        CPressRecord record;
        for (const std::string& status : c.statuses)
            record.NoteStatus(status);
        // The same box is noted in every case, even where it belongs to another phase than the
        // status. None of its meaning may reach the line, since the unplugged port explains the
        // failure by itself.
        record.NoteBox("Communication error 14a", kBoxIconHand, kAnswerOk);
        SPressOutcome outcome;
        outcome.portOpened = true;
        outcome.unplugged = true;
        EXPECT_EQ(record.Detail("/dev/ttyUSB0", outcome),
                  c.meaning + " Plug it in again and check its name in COM Settings (it can "
                              "change), then press again: every road starts from the beginning.");
    }
}

// A completed bootloader road has said all on its status line; the socket road's line reads
// "Current operation", so its closing instruction stays on the detail line.
TEST(PressDetail, ACompletedPressLeavesOnlyItsClosingInstruction)
{
    // One outcome serves both records, so the different results below come only from what each
    // record noted.
    SPressOutcome outcome;
    outcome.portOpened = true;
    outcome.upgraded = true;
    CPressRecord bootloader;
    bootloader.NoteStatus("Upgrade completed!");
    EXPECT_EQ(bootloader.Detail("COM3", outcome), "");

    const std::string closing = "Upgrade completed! Remove power and put PIC18F252 in DIL socket.";
    CPressRecord socket;
    // The same question answered with No would produce the declined line of the road cases.
    // Answered with Yes it must leave no trace, and only the text of the closing box remains.
    socket.NoteBox(kDeclinedSocketRoad.text, kBoxYesNo, kAnswerYes);
    socket.NoteStatus("Current operation");
    socket.NoteBox(closing, kBoxOk, kAnswerOk);
    EXPECT_EQ(socket.Detail("COM3", outcome), closing);
}

// Who else had the port open: said before the road starts, and again after a road that failed,
// whose replies one of them may have taken.
TEST(OtherOpenersWords, NameEachProcessAndWhatToDo)
{
    struct SCase {
        std::vector<SDeviceOpener> openers;
        std::string expected;
    };
    // The cases cover no opener (an empty text), one and several, where "has", "it" and "this
    // adapter" must agree in number with the list. An opener with an empty name is shown as
    // "process 913", and the escape byte in a process name is written out as \x1B so that it
    // cannot act on a terminal. The third field, set only in the last case, switches to the udev
    // wording.
    const SCase cases[] = {
        {{}, ""},
        {{{812, "ModemManager"}},
         "ModemManager (process 812) also has /dev/ttyACM0 open: it can take the programmer's "
         "replies. Stop it or tell it to ignore this adapter."},
        {{{812, "ModemManager"}, {913, ""}, {1024, "mini\x1b[2Jcom"}},
         "ModemManager (process 812), process 913 and mini\\x1B[2Jcom (process 1024) also have "
         "/dev/ttyACM0 open: they can take the programmer's replies. Stop them or tell them to "
         "ignore this adapter."},
        // Its descriptors hidden from this user: named for what udev says it does.
        {{{812, "ModemManager", true}},
         "ModemManager (process 812) runs, and udev marks /dev/ttyACM0 as a modem it probes: it "
         "can take the programmer's replies. Tell it to ignore this adapter (a udev rule with "
         "ENV{ID_MM_DEVICE_IGNORE}=\"1\") or stop it."},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(DescribeOtherOpeners("/dev/ttyACM0", c.openers), c.expected);
}

TEST(PressDetail, AFailedRoadNamesWhoElseHadThePortOpen)
{
    SPressOutcome outcome;
    outcome.portOpened = true;
    // The open succeeded, but the device path is still filled in, and it is the same path the
    // expected sentence names.
    outcome.openFailure.device = "/dev/ttyACM0";
    outcome.otherOpeners = {{812, "ModemManager"}};
    // The expected part is made by the function the test above checks word for word, so this test
    // is only about where the sentence is placed: after the road's own advice, separated by one
    // space.
    const std::string shared = DescribeOtherOpeners("/dev/ttyACM0", outcome.otherOpeners);
    CPressRecord record;
    record.NoteStatus("Communication error 13!");
    EXPECT_EQ(record.Detail("/dev/ttyACM0", outcome),
              "The bootloader did not give a version this updater can write to (180 or 181). Check "
              "the cable and press again. " +
                  shared);
    // Start drops the noted "error 13!" while the outcome stays the same. With nothing left to
    // explain, the line must be the openers' sentence alone, without a leading space.
    record.Start();
    EXPECT_EQ(record.Detail("/dev/ttyACM0", outcome), shared)
        << "a failure with no words of its own";
    // A completed press silences the openers' sentence too, although otherOpeners is still filled.
    outcome.upgraded = true;
    EXPECT_EQ(record.Detail("/dev/ttyACM0", outcome), "");
}

// A step's status text and its own lettered boxes ("15!" with "15a", "15b") are read together:
// the line must say each thing once.
TEST(PressDetail, AStepAndItsBoxesNeverSayTheSameThingTwice)
{
    // Walks the real table of meanings, so an entry added later is checked without touching this
    // test. The outer loop picks the step statuses, "Communication error N!", and the inner one
    // finds the lettered boxes of the same number.
    for (const SFailureMeaning& step : FailureMeanings()) {
        const std::string status = step.text;
        if (status.back() != '!' || status.rfind("Communication error ", 0) != 0)
            continue;
        // "Communication error " is 20 characters long, and the closing "!" is left out as well,
        // hence 21. For "Communication error 15!", 23 characters, this takes 2 characters from
        // position 20: "15".
        const std::string number = status.substr(20, status.size() - 21);
        for (const SFailureMeaning& box : FailureMeanings()) {
            const std::string boxText = box.text;
            // Equal length leaves room for exactly one character after the number, in the place of
            // the "!". So step 1 cannot pick up "Communication error 12!", which shares its prefix
            // but is one character longer. The step itself is skipped by address, which relies on
            // both loops walking the same stored entries.
            if (&box == &step || boxText.size() != status.size() ||
                boxText.rfind("Communication error " + number, 0) != 0)
                continue;
            CPressRecord record;
            record.NoteBox(boxText, kBoxIconHand, kAnswerOk);
            record.NoteStatus(status);
            SPressOutcome outcome;
            outcome.portOpened = true;
            const std::string detail = record.Detail("COM3", outcome);
            EXPECT_NE(std::string(step.meaning), box.meaning) << boxText;
            // The first and the last place found are the same when a sentence occurs once, and
            // also when it is absent, as both searches then give npos: this checks for repetition,
            // not for presence. An empty meaning or advice would fail against a non-empty line,
            // since find gives 0 and rfind the line's length.
            for (const char* sentence : {step.meaning, box.meaning, step.advice})
                EXPECT_EQ(detail.find(sentence), detail.rfind(sentence))
                    << boxText << ": " << detail;
        }
    }
}

}   // namespace
