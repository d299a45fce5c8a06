#pragma once
// Debug log. Every line goes to the platform's log (stderr until a backend
// installs its own output: SDL's log, which is the system log on a phone)
// and to every sink. Tests add a capturing sink and read the lines back.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Log {
public:
    using Sink = std::function<void(std::string_view)>;
    static void line(std::string_view text);
    // Returns an id for removeSink.
    static int addSink(Sink sink);
    static void removeSink(int id);
    // The platform's log; an empty function goes back to stderr.
    static void setOutput(Sink out);
    // Off: lines reach the sinks only, not the platform's log (stderr on
    // the desktop); tests keep the console quiet.
    static void setStderr(bool on);
};

// Collects every line logged while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<std::string>& lines() const { return lines_; }
    int count(std::string_view text) const;
    bool contains(std::string_view text) const { return count(text) > 0; }
    bool containsSubstring(std::string_view part) const;
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    int id_;
};

}  // namespace eng
