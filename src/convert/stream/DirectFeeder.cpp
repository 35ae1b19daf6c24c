#include "DirectFeeder.h"

#include "convert/stream/PackSpool.h"

#include <QtGlobal>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

TDirectFeeder::TDirectFeeder(TDvdStreamReader& reader)
    : FRead([&reader](char* into, qint64 size) { return reader.Read(into, size); }),
      FReadsOn([&reader](bool on) { reader.WantTurns(on); }), FReadError([&reader] { return reader.ErrorText(); }),
      FReadEncrypted([&reader] { return reader.Encrypted(); }) {
    MakePipe();
}

TDirectFeeder::TDirectFeeder(TPackSpool& spool)
    : FRead([this, &spool](char* into, qint64 size) { return spool.Read(into, size, FStop); }),
      FReadError([&spool] { return spool.ErrorText(); }) {
    MakePipe();
}

void TDirectFeeder::MakePipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        FError = "a pipe for the encoder's input cannot be made: " + qt_error_string(errno);
        return;
    }
    FReadEnd = ends[0];
    FWriteEnd = ends[1];
    // A larger pipe: fewer turns between the reader and the encoder. A refusal leaves the usual size.
    ::fcntl(FWriteEnd, F_SETPIPE_SZ, 1 << 20);
    // Only our end waits without blocking: the encoder's end must block as any standard input does.
    ::fcntl(FWriteEnd, F_SETFL, ::fcntl(FWriteEnd, F_GETFL) | O_NONBLOCK);
}

TDirectFeeder::~TDirectFeeder() {
    Stop();
    Finish();
    if (FReadEnd >= 0)
        ::close(FReadEnd);
    if (FWriteEnd >= 0)
        ::close(FWriteEnd);
}

void TDirectFeeder::Start() {
    if (FWriteEnd < 0 || FThread.joinable())
        return;
    // Only the encoder holds the reading end now, so its end closes the pipe for the writer.
    ::close(FReadEnd);
    FReadEnd = -1;
    FWriting = true;
    FThread = std::thread([this] {
        FFailed = !WriteAll(FWriteEnd, FStop) && !FStop;
        ::close(FWriteEnd); // the encoder sees the end of its input
        FWriteEnd = -1;
        if (Ended)
            Ended();
        FWriting = false;
    });
}

void TDirectFeeder::Stop() {
    FStop = true;
}

void TDirectFeeder::Finish() {
    if (FThread.joinable())
        FThread.join();
}

bool TDirectFeeder::WriteAll(int fd, const std::atomic<bool>& stop) {
    // A closed pipe must end the writing, not the program: SIGPIPE is held back in this thread and a
    // pending one taken away before the mask is restored.
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    std::vector<char> buffer(256 * TDvdStreamReader::kSectorBytes);
    bool ok = true, open = true;
    while (ok && (open || ReadOn) && !stop) {
        if (FReadsOn)
            FReadsOn(true);
        const qint64 got = FRead(buffer.data(), qint64(buffer.size()));
        if (got <= 0) {
            ok = got == 0;
            if (!ok) {
                FError = FReadError();
                FEncrypted = FReadEncrypted && FReadEncrypted();
            }
            break;
        }
        for (qint64 done = 0; done < got && open;) {
            const ssize_t wrote = ::write(fd, buffer.data() + done, size_t(got - done));
            if (wrote >= 0) {
                done += wrote;
            } else if (errno == EAGAIN) { // a pipe that does not block: wait for room, looking at stop
                if (FReadsOn) // the encoder is behind: the disc is free for others meanwhile
                    FReadsOn(false);
                pollfd room{fd, POLLOUT, 0};
                ::poll(&room, 1, 100);
                open = !stop;
            } else if (errno == EPIPE) { // the encoder has all it wants
                open = false;
            } else if (errno != EINTR) {
                FError = "writing the stream to the encoder failed: " + qt_error_string(errno);
                ok = false;
                open = false;
            }
        }
    }
    if (FReadsOn)
        FReadsOn(false);
    const timespec zero{};
    while (sigtimedwait(&pipeSignal, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return ok;
}

QString TDirectFeeder::Problem() const {
    return FEncrypted ? FError : "The disc cannot be read: " + FError;
}
