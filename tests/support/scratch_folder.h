#pragma once
// A fresh empty folder under the system's temporary folder, removed with everything in it when
// the object goes.

#include <string>
#include <vector>

class CScratchFolder {
public:
    CScratchFolder();
    ~CScratchFolder();
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const;
    // The file's bytes; "<missing>" when there is none.
    std::string Read(const std::string& name) const;
    // The names in the folder, hidden ones too, in order.
    std::vector<std::string> Entries() const;

private:
    std::string m_path;
};

// A scratch folder that is the working directory while it lives, for programs that look for
// their settings file there.
class CWorkingFolder : public CScratchFolder {
public:
    CWorkingFolder();
    ~CWorkingFolder();

private:
    std::string m_previous;
};
