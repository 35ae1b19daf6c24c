/*
 * Loads libavformat and libavcodec at most once per process and fills one shared function table
 * from them. Load resolves the functions in order and stops at the first one missing, leaving
 * usable false; only when all of them resolve are both libraries kept open, otherwise their
 * destructors close them. MediaLibrary runs Load through call_once, so a caller on any thread
 * waits until it ends, and PreloadMediaLibrary starts that same call early on a thread of its own.
 */
#include "MediaLibrary.h"

#include "convert/media/SharedLibrary.h"

#include <future>
#include <mutex>

extern "C" {
#include <libavcodec/version_major.h>
#include <libavformat/version_major.h>
#include <libavutil/log.h>
}

// Two levels so that the major version macro is expanded before it is turned into text: a major of
// 61 gives "libavformat.so.61".
#define VELLORIC_TEXT(x) #x
#define VELLORIC_SONAME(name, major) "lib" name ".so." VELLORIC_TEXT(major)

namespace {

// These four are written only inside Load, which call_once runs once, and every reader goes
// through that same call_once first.
std::once_flag loaded;
TMediaLibrary library;
bool usable = false;
QString loadError;

void Load() {
    // The major versions are the ones the program was built against: their structures are the ones we read.
    TSharedLibrary format(VELLORIC_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR));
    TSharedLibrary codec(VELLORIC_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR));
    void (*setLogLevel)(int) = nullptr;
    usable = format.Resolve("avformat_open_input", library.OpenInput) &&
             format.Resolve("avformat_find_stream_info", library.FindStreamInfo) &&
             format.Resolve("avformat_close_input", library.CloseInput) &&
             format.Resolve("av_dict_get", library.DictGet) && format.Resolve("av_dict_set", library.DictSet) &&
             format.Resolve("av_dict_free", library.DictFree) &&
             format.Resolve("av_strerror", library.ErrorText) &&
             format.Resolve("av_log_set_level", setLogLevel) &&
             codec.Resolve("avcodec_find_decoder", library.FindDecoder) &&
             codec.Resolve("avcodec_alloc_context3", library.AllocContext) &&
             codec.Resolve("avcodec_open2", library.OpenCodec) &&
             codec.Resolve("avcodec_free_context", library.FreeContext) &&
             codec.Resolve("avcodec_decode_subtitle2", library.DecodeSubtitle) &&
             codec.Resolve("avsubtitle_free", library.FreeSubtitle) &&
             codec.Resolve("av_packet_alloc", library.AllocPacket) &&
             codec.Resolve("av_packet_free", library.FreePacket) &&
             codec.Resolve("av_parser_init", library.ParserInit) &&
             codec.Resolve("av_parser_parse2", library.Parse) &&
             codec.Resolve("av_parser_close", library.ParserClose) &&
             codec.Resolve("avcodec_send_packet", library.SendPacket) &&
             codec.Resolve("avcodec_receive_frame", library.ReceiveFrame) &&
             codec.Resolve("av_frame_alloc", library.AllocFrame) &&
             codec.Resolve("av_frame_free", library.FreeFrame) &&
             codec.Resolve("av_frame_unref", library.UnrefFrame);
    if (!usable) {
        // The format library's error comes first; the codec's is used only when format has none,
        // as when format and all of its functions were found.
        loadError = !format.ErrorText().isEmpty() ? format.ErrorText() : codec.ErrorText();
        return;
    }
    // the libraries would write their complaints about a damaged file on our standard error
    setLogLevel(AV_LOG_QUIET);
    // Keep drops the handles without closing them, so the function pointers in the table stay
    // valid for the rest of the program.
    format.Keep();
    codec.Keep();
}

std::future<void> preloading; // waited for at exit, so the loading never races the program's end

} // namespace

const TMediaLibrary* MediaLibrary(QString& error) {
    std::call_once(loaded, Load);
    error = loadError;
    return usable ? &library : nullptr;
}

void PreloadMediaLibrary() {
    static std::once_flag started;
    // A second call finds the flag set and starts no other thread.
    std::call_once(started, [] {
        preloading = std::async(std::launch::async, [] {
            QString error;
            MediaLibrary(error);
        });
    });
}
