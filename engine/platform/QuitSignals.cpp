#include "engine/platform/QuitSignals.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <ctime>

namespace eng {
namespace {

// Read and written in the handler: lock-free atomics only.
std::atomic<int> gReceived{0};
std::atomic<int64_t> gFirstAtNs{0};
std::atomic<int64_t> gSameRequestNs{0};
std::atomic<bool> gQuitDone{false};
static_assert(std::atomic<int64_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction gPrevious[3], gPreviousPipe;
bool gInstalled = false;

int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);  // async-signal-safe
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

extern "C" void onQuitSignal(int sig) {
    int64_t now = nowNs();
    int none = 0;
    if (gReceived.compare_exchange_strong(none, sig)) {
        gFirstAtNs.store(now);
        return;
    }
    if (!gQuitDone.load() || now - gFirstAtNs.load() < gSameRequestNs.load()) return;
    // The quit has run and the process still has not ended: end it the way
    // the signal would have (the parent sees which one).
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
}

}  // namespace

QuitSignals::QuitSignals(double sameRequestSeconds) {
    gReceived = 0;
    gFirstAtNs = 0;
    gQuitDone = false;
    gSameRequestNs = int64_t(sameRequestSeconds * 1e9);
    for (int i = 0; i < 3; ++i) {
        struct sigaction now{};
        sigaction(kSignals[i], nullptr, &now);
        const bool ours = now.sa_handler == onQuitSignal;  // left by a run a signal reached
        if (!ours) gPrevious[i] = now;
        // Started with nohup: the player asked the game to outlive its
        // terminal, so a hangup stays ignored.
        if (kSignals[i] == SIGHUP && !ours && now.sa_handler == SIG_IGN) continue;
        struct sigaction sa{};
        sa.sa_handler = onQuitSignal;
        // While one runs the others wait, so the first is noted whole.
        sigemptyset(&sa.sa_mask);
        for (int s : kSignals) sigaddset(&sa.sa_mask, s);
        sa.sa_flags = SA_RESTART;
        sigaction(kSignals[i], &sa, nullptr);
    }
    // Output piped to a pager or tee that went with the terminal: a write
    // there fails instead of ending the game before it saves.
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, gInstalled ? nullptr : &gPreviousPipe);
    gInstalled = true;
}

QuitSignals::~QuitSignals() {
    // A process asked to quit is on its way out: a repeat while it exits is
    // still the same request, so the handler stays.
    if (gReceived) return;
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
    sigaction(SIGPIPE, &gPreviousPipe, nullptr);
    gInstalled = false;
}

int QuitSignals::received() { return gReceived; }

void QuitSignals::quitDone() { gQuitDone = true; }

}  // namespace eng
