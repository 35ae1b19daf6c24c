/*
 * Helpers shared by the reading children: a transfer that moves a whole buffer over a socket and
 * retries interrupted calls, the signal dispositions a child takes, and a detached thread that
 * reaps a child and then runs a callback.
 */
#include "ReadingChild.h"

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>

bool TransferAll(int socket, void* data, size_t size, bool sending) {
    char* at = static_cast<char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error rather than a SIGPIPE that would end the
        // process; a recv of 0, a closed peer, falls to the false below.
        const ssize_t n = sending ? ::send(socket, at, size, MSG_NOSIGNAL) : ::recv(socket, at, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}

void TakeReadingChildSignals() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_IGN;
    for (int signal : {SIGINT, SIGHUP, SIGQUIT})
        ::sigaction(signal, &action, nullptr);
    action.sa_handler = SIG_DFL;
    for (int signal : {SIGTERM, SIGPIPE})
        ::sigaction(signal, &action, nullptr);
}

void ReapWhenGone(pid_t child, std::function<void()> then) {
    std::thread([child, then = std::move(then)] {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        if (then)
            then();
    }).detach();
}
