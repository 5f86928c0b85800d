#pragma once
// One port's road in a process of its own: korvel-update started for that port, its
// events read from a pipe, orders written to its stdin, its stdout and stderr sent nowhere (the
// station shows what the events say). The process is of its own process group (a console of
// its own on Windows): the terminal's Ctrl-C reaches the station, which passes the stop on.

#include <memory>
#include <string>
#include <vector>

#include "station/text_line_buffer.h"

struct SRoadExit {
    bool exited = false;   // ended by itself, with `code`
    int code = -1;
    std::string how;   // "exit status 1", "killed by signal 9 (Killed)"
};

class CRoadProcess {
public:
    CRoadProcess();
    ~CRoadProcess();   // kills a process still running and reaps it
    CRoadProcess(const CRoadProcess&) = delete;
    CRoadProcess& operator=(const CRoadProcess&) = delete;

    // Starts `program` (korvel-update) with `args` and the hidden option that names the event
    // pipe. The process ends with the station: on Windows it is in the station's job, which
    // ends its processes when the station goes; on Linux the road asks for that itself.
    bool Start(const std::string& program, const std::vector<std::string>& args,
               std::string* error);
    // The next line of the event stream, without its newline; false once the stream has ended
    // (the process closed it or is gone). Blocks: one reader thread calls it.
    bool ReadEvent(std::string* line);
    // One order line; a process that has gone takes nothing, and that is no error.
    void Send(const std::string& line);
    // Asks the process to end at once, putting its port back as it goes (SIGTERM after the
    // stop order, which a road takes as a second stop; Windows has no such ask and kills).
    void EndAtOnce();
    // Ends the process at once.
    void Kill();
    // The process's id, for the station's words; -1 once it is reaped.
    long Id() const;
    // Waits for the process to end.
    SRoadExit Wait();

private:
    // What the event pipe holds now, up to `size` bytes, waiting for some; 0 once the stream
    // has ended or failed. Defined by each platform's road_process.cpp.
    std::size_t ReadEvents(char* buffer, std::size_t size);

    struct SPlatform;
    std::unique_ptr<SPlatform> m_platform;
    CTextLineBuffer m_events;
};
