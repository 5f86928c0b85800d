#include "cli/programmer_lock.h"

// A COM port opens for one program at a time, and the port list holds no USB serial numbers to
// know a re-plugged adapter by: the port's own exclusive open is the lock.
CProgrammerLock::CProgrammerLock(const std::string&, const SPortListRoots&) {}

CProgrammerLock::~CProgrammerLock() = default;
