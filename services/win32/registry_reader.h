#pragma once
// CRegistryReader over the Windows registry, HKEY_LOCAL_MACHINE, read-only: every key is opened
// with KEY_READ alone, so no administrator rights are needed.

#include "services/adapter_latency.h"

class CWindowsRegistry final : public CRegistryReader {
public:
    std::vector<std::string> SubkeyNames(const std::string& path) const override;
    std::optional<std::string> TextValue(const std::string& path,
                                         const std::string& name) const override;
    std::optional<std::uint32_t> NumberValue(const std::string& path,
                                             const std::string& name) const override;
};
