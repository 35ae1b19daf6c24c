#include "DirectFeeder.h"

#include <QtGlobal>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

TDirectFeeder::TDirectFeeder(TDvdStreamReader& reader) : FReader(reader) {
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
        FFailed = !FReader.WriteAll(FWriteEnd, FStop) && !FStop;
        if (FFailed)
            FError = FReader.ErrorText();
        ::close(FWriteEnd); // the encoder sees the end of its input
        FWriteEnd = -1;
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
