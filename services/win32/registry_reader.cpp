/*
 * Answers registry questions by path, with no state kept between calls: each query opens its key
 * through CKey, reads, and lets the destructor close the handle on every return. Failures are not
 * told apart: a missing key, a refused one and a value of another type give the same empty answer.
 */
#include "services/win32/registry_reader.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// An open key, closed with its owner.
class CKey {
public:
    explicit CKey(const std::string& path)
    {
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &m_key) != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~CKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    // A copy would hold the same handle, and the second destructor would close it again.
    CKey(const CKey&) = delete;
    CKey& operator=(const CKey&) = delete;

    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

}   // namespace

std::vector<std::string> CWindowsRegistry::SubkeyNames(const std::string& path) const
{
    std::vector<std::string> names;
    const CKey key(path);
    if (!key.Get())
        return names;
    for (DWORD index = 0;; ++index) {
        char name[256];   // the longest a key name may be, and its terminator
        // Set anew on each pass, because the call overwrites it with the name's length, terminator
        // not counted.
        DWORD length = sizeof name;
        const LONG result =
            RegEnumKeyExA(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        // Running out of subkeys ends the loop here, and so does any other error, which leaves the
        // names gathered so far.
        if (result != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return names;
}

std::optional<std::string> CWindowsRegistry::TextValue(const std::string& path,
                                                       const std::string& name) const
{
    const CKey key(path);
    char text[256] = {};
    DWORD type = 0;
    // Text over 255 bytes makes the query fail, so it gives nullopt and is not cut short.
    DWORD size = sizeof text - 1;   // room for a terminator the value may lack
    if (!key.Get() ||
        RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text),
                         &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    std::string value(text, size);
    // The size counts a stored terminator: "COM3" may come back as 5 bytes and leaves here as 4.
    while (!value.empty() && value.back() == '\0')
        value.pop_back();
    return value;
}

std::optional<std::uint32_t> CWindowsRegistry::NumberValue(const std::string& path,
                                                           const std::string& name) const
{
    const CKey key(path);
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    if (!key.Get() ||
        RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                         &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return std::nullopt;
    return value;
}
