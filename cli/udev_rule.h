#pragma once
// The udev rule that hands an adapter to korvel-update@.service when it is plugged in: matched
// by the USB device's vendor id, product id and (unless any serial will do) serial number, and
// kept away from ModemManager, whose probe would take the programmer's replies.

#include <string>

#include "serial/port_list.h"

// The rule's text for `adapter`, with comment lines naming it; "" with the reason in `error`
// when its ids are no hex ids or, unless `anySerial`, it has no serial number or one with
// characters a rule must not carry (quotes, backslashes, glob characters, ...): sysfs gives what
// the device said, and a device may say anything.
std::string UdevRuleText(const SUsbAdapter& adapter, bool anySerial, std::string* error);

// korvel-update --udev-rule PORT [--any-serial]: the rule on stdout, or why not on stderr.
int PrintUdevRule(const std::string& port, bool anySerial, const SPortListRoots& roots);
