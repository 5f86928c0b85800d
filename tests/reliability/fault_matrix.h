#pragma once
// The fault matrix: for every exchange of the update procedure and both roads, and for each fault
// the programmer model can put there, what the user must see. The expectations are written out
// by hand from the protocol's failure rules, never derived from the code they check; the
// in-memory run takes every cell, the pty run a slice of them.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "sim/programmer_model.h"

// Which programmer the cell's press meets.
enum class EMatrixRoad {
    kChallenge,      // firmware 130: the challenge entry, then the bootloader road
    kPlain,          // firmware 125: the plain entry, then the bootloader road
    kInBootloader,   // already in its bootloader: the transfer at once
    kSocket,         // firmware 120: the question (answered Yes), then the socket road
};

// The events of a press in shorthand, in order:
//   "Connecting", "Upgrading", "Completed", "Unknown", "Current"   status texts
//   "Question", "MoveChip"                                       the two boxes that are no errors
//   "2!", "3", "15!"                                             numbered status texts
//   "e2", "15b", "w4"                                            stop-icon error boxes
using MatrixEvents = std::vector<std::string>;

struct SMatrixCell {
    EMatrixRoad road;
    std::vector<std::string> faults;   // fault rules, "kind@exchange[:index][+]"
    MatrixEvents expected;
    const char* why;   // how the fault shows, or why it is not noticed
};

const std::vector<SMatrixCell>& FaultMatrix();

// The programmer the cell's press meets, with the cell's faults.
SSimConfig MatrixProgrammer(const SMatrixCell& cell);
// The shorthand spelt out as the front end records it: "status:...", "box<style>:...".
std::vector<std::string> SpellEvents(const MatrixEvents& shorthand);
// The press ends with a road's completion.
bool ExpectsCompletion(const SMatrixCell& cell);
// A test name: "Socket_silence_at_setup_88".
std::string CellName(const SMatrixCell& cell);

// The longest a press may take when every read it makes waits out its whole reply timeout: the
// fixed pauses of the longest road, plus one reply timeout per read that road makes at most.
std::uint64_t LongestPressMs();

// Failures name the cell, not its bytes.
void PrintTo(const SMatrixCell& cell, std::ostream* os);
