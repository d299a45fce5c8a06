/*
 * Sends each logged line to one platform output, then to the registered sinks in the order they
 * were added. One function-local static holds the whole state, so logging works as soon as first
 * use. LogCapture is a sink tied to its own lifetime.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace eng {
namespace {
struct SinkList {
    std::vector<std::pair<int, Log::Sink>> sinks;
    Log::Sink output;  // empty: stderr
    int next = 1;
    // Gates an installed output as well as stderr; sinks are unaffected.
    bool toLog = true;
};
SinkList& sinks() {
    static SinkList s;
    return s;
}
}  // namespace

void Log::line(std::string_view text) {
    auto& s = sinks();
    if (s.toLog) {
        if (s.output)
            s.output(text);
        else
            std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
    }
    // A sink added during this loop first sees the next line.
    auto copy = s.sinks;  // a sink may remove itself
    for (auto& [id, sink] : copy) sink(text);
}

int Log::addSink(Sink sink) {
    auto& s = sinks();
    s.sinks.emplace_back(s.next, std::move(sink));
    return s.next++;
}

void Log::removeSink(int id) {
    auto& v = sinks().sinks;
    v.erase(std::remove_if(v.begin(), v.end(), [id](auto& p) { return p.first == id; }), v.end());
}

void Log::setOutput(Sink out) { sinks().output = std::move(out); }
void Log::setStderr(bool on) { sinks().toLog = on; }

LogCapture::LogCapture() {
    // The sink holds this pointer, so the destructor must unregister it.
    id_ = Log::addSink([this](std::string_view t) { lines_.emplace_back(t); });
}
LogCapture::~LogCapture() { Log::removeSink(id_); }

int LogCapture::count(std::string_view text) const {
    return int(std::count(lines_.begin(), lines_.end(), text));
}

bool LogCapture::containsSubstring(std::string_view part) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

}  // namespace eng
