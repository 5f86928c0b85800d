#pragma once
// What a press and a check share around their exchanges: the process's one press claimed, the
// port opened (and who else has it open told), the trace and the stop layered over it, the
// timeouts, the link, and once it is closed what became of the port. Inside update/ only.

#include <atomic>
#include <functional>
#include <string>

#include "update/device_link.h"
#include "update/update_procedure.h"

// The exchanges on the link; `dropDtr` moves the port's DTR signal. True when they did what they
// are for (the road completed, the programmer answered).
using FPressBody = std::function<bool(CDeviceLink& link, const std::function<bool(bool)>& dropDtr,
                                      SPressOutcome* outcome)>;

SPressOutcome RunOnPort(const std::string& portName, CStatusWindow* statusLine, CWireTrace* trace,
                        const std::atomic<bool>* stop, const FPressBody& body);
