/*
 * Turns a port into one udev rule. PrintUdevRule looks up the port's USB adapter, and UdevRuleText
 * checks the adapter's strings before pasting them between the rule's quotes. The first check that
 * fails leaves a reason and an empty text, which PrintUdevRule takes as a refusal. The rule alone
 * goes to stdout and reasons go to stderr, so the output can be redirected into a rules file.
 */
#include "cli/udev_rule.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "cli/cli_options.h"
#include "services/printable_text.h"

namespace {

constexpr std::size_t kUsbIdDigits = 4;
constexpr std::size_t kLongestSerial = 126;   // a USB string descriptor's characters

bool IsUsbId(const std::string& id)
{
    // Either case passes here. The cast to unsigned char matters because isxdigit is undefined for
    // negative values.
    return id.size() == kUsbIdDigits &&
           std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// What a udev match may hold without meaning more than itself: no quote or backslash to end the
// value, no glob character (*?[]|) to widen it, nothing a rule's line could break on.
bool IsSafeSerial(const std::string& serial)
{
    return !serial.empty() && serial.size() <= kLongestSerial &&
           std::all_of(serial.begin(), serial.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '.' || c == '_' || c == '-';
           });
}

// udev compares case-sensitively and sysfs writes these ids in lower case, so "0A5F" has to become
// "0a5f" to match.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}   // namespace

std::string UdevRuleText(const SUsbAdapter& adapter, bool anySerial, std::string* error)
{
    if (!IsUsbId(adapter.vendorId) || !IsUsbId(adapter.productId)) {
        *error = "its vendor and product ids (\"" + PrintableText(adapter.vendorId) + ":" +
                 PrintableText(adapter.productId) + "\") are not four hex digits each";
        return {};
    }
    // Built only after both ids have passed, so the messages below can quote it without
    // PrintableText.
    const std::string ids = Lower(adapter.vendorId) + ":" + Lower(adapter.productId);
    // IsSafeSerial refuses an empty serial too; testing it first gives that case its own reason.
    if (!anySerial && adapter.serial.empty()) {
        *error = "the adapter (" + ids +
                 ") has no serial number, so a rule cannot tell it from another of its kind; "
                 "--any-serial writes one for every adapter with these ids";
        return {};
    }
    if (!anySerial && !IsSafeSerial(adapter.serial)) {
        *error = "the adapter's serial number \"" + PrintableText(adapter.serial) +
                 "\" holds characters a rule must not carry (only letters, digits, '.', '_' and "
                 "'-'); --any-serial writes one for every adapter with its ids (" +
                 ids + ")";
        return {};
    }
    // All ATTRS keys of a rule must match on the same parent device, so ids and serial cannot come
    // from two different ones.
    std::string match = "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"" + Lower(adapter.vendorId) +
                        "\", ATTRS{idProduct}==\"" + Lower(adapter.productId) + "\"";
    std::string which = "adapters " + ids;
    if (!anySerial) {
        // The serial keeps its case, unlike the ids, since the match is exact.
        match += ", ATTRS{serial}==\"" + adapter.serial + "\"";
        which = "the adapter " + ids + " with serial number " + adapter.serial;
    }
    return "# korvel-update: update the KORVEL programmer on " + which +
           " when it is plugged in\n"
           "# (korvel-update@.service, one road a device, its record in the journal), and keep\n"
           "# ModemManager off its line.\n"
           "ACTION!=\"remove\", " +
           match +
           ", ENV{ID_MM_DEVICE_IGNORE}=\"1\", TAG+=\"systemd\", "
           "ENV{SYSTEMD_WANTS}+=\"korvel-update@%k.service\"\n";
}

int PrintUdevRule(const std::string& port, bool anySerial, const SPortListRoots& roots)
{
    const auto adapter = FindUsbAdapter(roots, port);
    if (!adapter) {
        std::fprintf(stderr,
                     "korvel-update: %s is no USB adapter that sysfs knows (%s/class/tty/%s): a "
                     "rule matches an adapter by its vendor id, product id and serial number.\n",
                     PrintableText(port).c_str(), PrintableText(roots.sys).c_str(),
                     PrintableText(ShortDeviceName(port)).c_str());
        return kExitNotCompleted;
    }
    std::string error;
    const std::string rule = UdevRuleText(*adapter, anySerial, &error);
    if (rule.empty()) {
        std::fprintf(stderr, "korvel-update: no rule for %s: %s.\n", PrintableText(port).c_str(),
                     error.c_str());
        return kExitNotCompleted;
    }
    // Written with fputs because the text holds a literal %k, which printf would take for a
    // conversion.
    std::fputs(rule.c_str(), stdout);
    return kExitCompleted;
}
