#pragma once
// The timeout record of a port that keeps it itself (POSIX and the browser): the rule that turns
// its figures into one transfer's budget.

#include <cstdint>
#include <optional>

// A transfer of `byteCount` bytes may take multiplier x bytes + constant milliseconds in all;
// none when both parts are 0: it waits without limit.
std::optional<std::uint64_t> TotalBudgetMs(std::uint32_t multiplierMs, std::uint32_t constantMs,
                                           std::int32_t byteCount);
