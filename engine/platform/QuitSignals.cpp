/*
 * Points three signals at one handler for the object's lifetime and restores the saved handlers
 * afterwards; the handler leaves the last signal's number in a flag for polling.
 */
#include "engine/platform/QuitSignals.h"

#include <csignal>

namespace eng {
namespace {

// The handler can interrupt normal code anywhere, so the two share only this type.
volatile std::sig_atomic_t gReceived = 0;
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction gPrevious[3];

extern "C" void onQuitSignal(int sig) { gReceived = sig; }

}  // namespace

QuitSignals::QuitSignals() {
    gReceived = 0;
    for (int i = 0; i < 3; ++i) {
        struct sigaction sa{};
        sa.sa_handler = onQuitSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;  // the second one is not caught
        sigaction(kSignals[i], &sa, &gPrevious[i]);
    }
}

QuitSignals::~QuitSignals() {
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
}

int QuitSignals::received() { return gReceived; }

}  // namespace eng
