#pragma once
// A road's own process, seen from inside: the station's orders arrive on stdin, a text line each
// ("stop Ctrl-C": stop at the next exchange, as the user asked the station; "yes" or "no": the
// answer to the socket road's question). The end of stdin is a stop too: a station that is gone
// leaves no one to report to, and the port is freed at the next exchange.

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class CCliFrontEnd;
class CEventFrontEnd;
struct SCliOptions;

class CStationOrders {
public:
    CStationOrders(std::atomic<bool>* stop, CEventFrontEnd* events);
    ~CStationOrders();
    CStationOrders(const CStationOrders&) = delete;
    CStationOrders& operator=(const CStationOrders&) = delete;

    // Asks the station for the answer to `text` and waits for it; No once a stop came.
    int Ask(const std::string& text);
    // How the user asked the station to stop ("Ctrl-C"); "" while nobody has.
    std::string StopName() const;

private:
    void ReadOrders();

    std::atomic<bool>* m_stop;
    CEventFrontEnd* m_events;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<int> m_answer;
    std::string m_stopName;
    std::thread m_reader;
};

// Where one press's events go: the --report file, and the station's pipe (with `station` made
// to take its orders) when the press is a road of a station. False after saying on stderr why
// not.
bool OpenPressEvents(const SCliOptions& options, std::atomic<bool>* stop, CCliFrontEnd& frontEnd,
                     CEventFrontEnd& events, std::unique_ptr<CStationOrders>* station);

// Turns korvel-update's hidden --events-fd value (a descriptor on POSIX, an inherited handle on
// Windows) into the stream the events go to; null when it names none.
std::FILE* OpenEventPipe(const std::string& value);

// A road's process ends with its station: the station's end (even SIGKILL) is a stop signal to
// it on Linux; on Windows the station's job object ends it.
void EndWithStation();

// What the port this road opened is to get back at its close, in hex (the platform's record),
// for the station to put back should this process die; "" where there is nothing to hand over.
std::string FoundPortSettings();
