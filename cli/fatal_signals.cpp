// The handlers of the fatal signals: the temporaries of the saves under way removed, then the signal raised again.

#include "cli/fatal_signals.h"

#include <signal.h>
#include <unistd.h>

#include "files/live_temporaries.h"

namespace varkon::cli {

namespace {

constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

// Only async-signal-safe calls: unlink, sigaction, raise.
extern "C" void remove_temporaries_and_end(int signal) {
    remove_live_temporaries(unlink);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal, &default_action, nullptr);
    // Blocked while its handler runs: delivered, by the default action, as the handler returns.
    raise(signal);
}

}  // namespace

void remove_temporaries_on_fatal_signals() {
    struct sigaction action {};
    action.sa_handler = remove_temporaries_and_end;
    sigemptyset(&action.sa_mask);
    // One handler at a time: a second signal waits for the first to end the program.
    for (const int signal : fatal_signals) sigaddset(&action.sa_mask, signal);
    for (const int signal : fatal_signals) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaction(signal, &action, nullptr);
    }
}

}  // namespace varkon::cli
