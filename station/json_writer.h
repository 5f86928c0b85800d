#pragma once
// JSON as the station writes it (event lines, --report files) and the benchmarks' scripts read
// it: compact, no spaces, texts escaped as JSON wants, bytes above 0x7F passed as they are.
// The caller nests the objects and arrays; the writer puts the commas and colons.

#include <string>
#include <vector>

class CJsonWriter {
public:
    CJsonWriter& BeginObject();
    CJsonWriter& EndObject();
    CJsonWriter& BeginArray();
    CJsonWriter& EndArray();
    // The name of the object member whose value comes next.
    CJsonWriter& Key(const std::string& name);
    CJsonWriter& String(const std::string& text);
    CJsonWriter& Number(long long number);

    const std::string& Text() const { return m_text; }

private:
    // The comma before a value or key, unless it is the first in its object or array, or the
    // value of the key just written.
    void Separate();
    void Open(char bracket);
    void Close(char bracket);

    std::string m_text;
    std::vector<bool> m_empty;   // per object or array still open: nothing in it yet
    bool m_afterKey = false;
};
