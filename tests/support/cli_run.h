#pragma once
// Runs one of the project's programs (korvel-update, korvel-sim, ...) as a user would, and
// collects what it printed. The programs are found in the build tree that CTest names in
// KORVEL_BUILD_DIR.

#include <string>
#include <vector>

struct SCliResult {
    int exitCode = -1;        // -1 when it did not exit normally (killed, timed out)
    std::string out;          // stdout
    std::string err;          // stderr
    std::vector<std::string> OutLines() const;
    std::vector<std::string> ErrLines() const;
};

// The path of a built program, e.g. BuiltProgram("cli/korvel-update").
std::string BuiltProgram(const std::string& relativePath);

// Runs `program` with `args` in `workingDirectory` (empty: the current one), stdin from
// /dev/null, and waits at most `timeoutSeconds` before killing it.
SCliResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workingDirectory = "", int timeoutSeconds = 120);

// korvel-update from the build tree.
SCliResult RunCli(const std::vector<std::string>& args, const std::string& workingDirectory = "",
                  int timeoutSeconds = 120);

// A fresh empty directory under the system's temporary directory, removed with the object.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};
