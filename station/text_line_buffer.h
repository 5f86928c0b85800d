#pragma once
// A child's output as it arrives, in pieces of any size, handed back a whole line at a time.
// A line ends at '\n'; a '\r' just before it belongs to the line end (a writer in text mode
// puts one there), any other '\r' is the line's own. Lines have no length limit: the writers
// are the project's own programs.

#include <optional>
#include <string>

class CTextLineBuffer {
public:
    void Append(const char* bytes, std::size_t count);
    // The oldest complete line, without its line end; none until one has come whole.
    std::optional<std::string> TakeTextLine();
    // Once the output has ended: what came after the last line end, if anything did.
    std::optional<std::string> TakeRest();

private:
    std::string m_bytes;
};
