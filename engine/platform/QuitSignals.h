#pragma once
// SIGTERM, SIGINT and SIGHUP ask the app to quit the way closing its window
// does: the frame loop sees the flag, queues the quit, and every component
// hears onQuit (the game saves). The handler only notes the signal.
//
// One closed terminal sends SIGHUP twice within microseconds (the shell to
// its jobs, the kernel to the foreground group), and `timeout` sends SIGTERM
// to the child and again to its group: so any further signal within
// `sameRequestSeconds` of the first, or before the quit step has run, is
// the same request. Only one after both ends the process at once, for a
// quit that hangs after saving. Under nohup (SIGHUP ignored when the app
// started) a hangup stays ignored.
//
// While it lives SIGPIPE is ignored: output piped into a pager or tee that
// closed with the terminal makes writes fail, not the game end unsaved.
namespace eng {

class QuitSignals {
public:
    // Installs the handlers and clears the flag.
    explicit QuitSignals(double sameRequestSeconds = 2.0);
    // Puts the previous handlers back, unless a signal came: then the
    // handler stays to the end of the process.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // The first signal that arrived, or 0.
    static int received();
    // The backends call this once every component has had onQuit: from then
    // on a late signal is no longer part of the first request.
    static void quitDone();
};

}  // namespace eng
