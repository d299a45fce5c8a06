#pragma once
// SIGTERM, SIGINT and SIGHUP ask the app to quit the way closing its window
// does: the frame loop sees the flag, queues the quit, and every component
// hears onQuit (the game saves). The handler only sets the flag. A second
// signal of the same kind ends the process at once, for a quit that hangs.
namespace eng {

class QuitSignals {
public:
    QuitSignals();   // installs the handlers and clears the flag
    ~QuitSignals();  // puts the previous handlers back
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // The signal that arrived, or 0.
    static int received();
};

}  // namespace eng
