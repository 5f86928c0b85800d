#pragma once
// Fault rules written as korvel-sim takes them ("silence@flash-verify:5+"). A malformed text
// fails the test that wrote it, with the parser's reason.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/programmer_model.h"

inline SFaultRule FaultRule(const std::string& text)
{
    SFaultRule rule;
    std::string error;
    if (!ParseFaultRule(text, &rule, &error))
        ADD_FAILURE() << "fault rule \"" << text << "\": " << error;
    return rule;
}

inline void AddFaults(SSimConfig& config, const std::vector<std::string>& texts)
{
    for (const std::string& text : texts)
        config.faults.push_back(FaultRule(text));
}
