#pragma once
// A machine's /dev, /proc and /sys as a test's own folders, for the code that reads them: the
// port list, the udev rule, the adapter's identity. The terminal refusal looks in them too for
// as long as the object lives.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "serial/port_list.h"
#include "serial/posix/terminal_refusal.h"
#include "tests/support/scratch_folder.h"

class CFakeMachine {
public:
    CFakeMachine() { UseSystemFolders({Root("proc"), Root("sys")}); }
    ~CFakeMachine() { UseSystemFolders({}); }
    CFakeMachine(const CFakeMachine&) = delete;
    CFakeMachine& operator=(const CFakeMachine&) = delete;

    std::string Root(const std::string& name) const { return m_root.File(name); }
    SPortListRoots Roots() const { return {Root("dev"), Root("proc"), Root("sys")}; }

    void Write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path path = m_root.File(name);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    void Symlink(const std::string& name, const std::string& target) const
    {
        const std::filesystem::path path = m_root.File(name);
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::create_symlink(target, path);
    }

private:
    CScratchFolder m_root;
};

// A USB adapter's tty in the fake sysfs, below its interface and its USB device.
inline void PlugUsbAdapter(const CFakeMachine& machine, const std::string& tty,
                           const std::string& usbFolder,
                           const std::map<std::string, std::string>& attributes)
{
    const std::string device = "sys/devices/pci0000:00/usb1/" + usbFolder;
    for (const auto& [name, value] : attributes)
        machine.Write(device + "/" + name, value + "\n");
    machine.Write(device + "/" + usbFolder + ":1.0/" + tty + "/uevent", "");
    machine.Symlink("sys/class/tty/" + tty + "/device",
                    machine.Root(device + "/" + usbFolder + ":1.0/" + tty));
}
