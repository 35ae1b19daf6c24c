#include "StopSignals.h"

#include <csignal>
#include <initializer_list>
#include <pthread.h>

void CatchStopSignals(void (*handler)(int)) {
    sigset_t stops;
    sigemptyset(&stops);
    for (int signal : {SIGINT, SIGHUP, SIGTERM, SIGPIPE}) {
        // A closed output is never a thing to ignore: writing on would only fail unseen.
        struct sigaction old {};
        if (signal != SIGPIPE && sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        struct sigaction catcher {};
        catcher.sa_handler = handler;
        sigemptyset(&catcher.sa_mask);
        catcher.sa_flags = SA_RESTART;
        sigaction(signal, &catcher, nullptr);
        sigaddset(&stops, signal);
    }
    pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}
