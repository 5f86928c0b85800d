#include "services/command_line.h"

#include <cstring>

#include "services/printable_text.h"

SOptionMatch MatchOption(const std::vector<std::pair<const char*, const char*>>& names,
                         const std::string& arg)
{
    SOptionMatch match;
    // Only a long name takes its value after "=": "-p=COM3" would be a port "=COM3" elsewhere.
    const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool isLong = name == names[i].first;
        const bool isShort =
            names[i].second != nullptr && equals == std::string::npos && name == names[i].second;
        if (isLong || isShort) {
            match.index = int(i);
            if (equals != std::string::npos) {
                match.inlineValue = true;
                match.value = arg.substr(equals + 1);
            }
            return match;
        }
    }
    return match;
}

std::string UnknownArgumentText(const std::string& arg)
{
    return "unknown argument \"" + PrintableText(arg) + "\"";
}

std::string NeedsValueText(const std::string& name)
{
    return name + " needs a value";
}

std::string TakesNoValueText(const std::string& name)
{
    return name + " takes no value";
}
