/*
 * Plays DVD titles and chapters through libVLC behind the TDvdPlayback interface. The constructor
 * starts libVLC on an async task, and EnsureInstance collects the result when Activate runs.
 * NewPlayer makes each player with a listener carrying a new generation number. Retire detaches
 * that player's events and then stops and releases it on an async task kept in FRetiring, so the
 * GUI thread never waits on a slow disc. libVLC events reach HandleEvent as queued calls from
 * OnEvent and are dropped when their generation is not the current one. FWanted records what Run,
 * Pause and Stop asked for, so a Play made while stopped only loads the media. Calls are expected
 * in the order Activate, RenderDvd, then PlayTitle or PlayChapterInTitle.
 */
#include "VlcPlayback.h"

#include "dvd/DiscSource.h"

#include <QFileInfo>
#include <QUrl>
#include <vlc/vlc.h>

namespace {

// Attach and detach both loop over this one list, so every attached event is detached again.
const libvlc_event_e kEvents[] = {libvlc_MediaPlayerEncounteredError, libvlc_MediaPlayerEndReached,
                                  libvlc_MediaPlayerESAdded};

} // namespace

TVlcPlayback::TVlcPlayback(QStringList extraArguments, QObject* parent)
    : TDvdPlayback(parent), FArguments(std::move(extraArguments)) {
    // The fixed options come first and the extra arguments after them.
    QList<QByteArray> arguments{"--no-video-title-show", "--no-xlib", "--quiet", "--no-osd"};
    for (const QString& a : FArguments)
        arguments << a.toUtf8();
    // The byte arrays are captured by value and outlive the call, so the const char pointers
    // passed to libvlc_new stay valid; a null result means the start failed.
    FStarting = std::async(std::launch::async, [arguments] {
        std::vector<const char*> argv;
        for (const QByteArray& a : arguments)
            argv.push_back(a.constData());
        return libvlc_new(int(argv.size()), argv.data());
    });
}

TVlcPlayback::~TVlcPlayback() {
    // Retire queues the current player, and every retire task is waited on, so no player outlives
    // the instance released last.
    Retire();
    for (std::future<void>& f : FRetiring)
        f.wait();
    // An instance not yet collected is fetched here so that it is released too.
    if (FStarting.valid())
        FInstance = FStarting.get();
    if (FInstance)
        libvlc_release(FInstance);
}

// Waits for libVLC only when Play comes before it has started.
bool TVlcPlayback::EnsureInstance() {
    // get() can be called only once and leaves valid() false, so later calls just test FInstance;
    // a failed start keeps its message for Play to report.
    if (FStarting.valid()) {
        FInstance = FStarting.get();
        if (!FInstance)
            FInstanceError = "The video library (libVLC) could not be started.";
    }
    return FInstance != nullptr;
}

void TVlcPlayback::NewPlayer() {
    FPlayer = libvlc_media_player_new(FInstance);
    if (!FPlayer)
        return;
    // A window handle is handed to libVLC only when one was given.
    if (FWindow)
        libvlc_media_player_set_xwindow(FPlayer, uint32_t(FWindow));
    // Clicks and keys stay with the window.
    libvlc_video_set_mouse_input(FPlayer, false);
    libvlc_video_set_key_input(FPlayer, false);
    // Each player gets the next generation; the listener is owned here and passed as the
    // callback's data until Retire detaches it.
    FListener = std::make_unique<TListener>(TListener{this, ++FGeneration});
    libvlc_event_manager_t* events = libvlc_media_player_event_manager(FPlayer);
    for (libvlc_event_e e : kEvents)
        libvlc_event_attach(events, e, &TVlcPlayback::OnEvent, FListener.get());
}

// Stopping a player waits for its input thread, which may sit in a slow read of the disc: that wait
// happens on a thread of its own. Events are detached first, so nothing of the old player comes back.
void TVlcPlayback::Retire() {
    // Finished tasks are pruned so FRetiring does not grow with each change of title; wait_for
    // with zero seconds only polls.
    FRetiring.erase(std::remove_if(FRetiring.begin(), FRetiring.end(),
                                   [](std::future<void>& f) {
                                       return f.wait_for(std::chrono::seconds(0)) ==
                                              std::future_status::ready;
                                   }),
                    FRetiring.end());
    if (!FPlayer)
        return;
    libvlc_event_manager_t* events = libvlc_media_player_event_manager(FPlayer);
    // The events are detached before the listener is freed, because the callbacks receive a
    // pointer to it.
    for (libvlc_event_e e : kEvents)
        libvlc_event_detach(events, e, &TVlcPlayback::OnEvent, FListener.get());
    FListener.reset();
    libvlc_media_player_t* player = FPlayer;
    // The stop may block on a slow disc read, so it runs off the GUI thread, and its future is
    // kept so the destructor can wait for it.
    FRetiring.push_back(std::async(std::launch::async, [player] {
        libvlc_media_player_stop(player);
        libvlc_media_player_release(player);
    }));
    FPlayer = nullptr;
    // The next player starts without media.
    FHasMedia = false;
}

// Runs on a libVLC thread: only hands the event over to the owner's thread.
void TVlcPlayback::OnEvent(const libvlc_event_t* event, void* listener) {
    // Only added subtitle tracks matter, because ApplySubpicture needs them; other added tracks
    // are dropped here on libVLC's thread.
    if (event->type == libvlc_MediaPlayerESAdded &&
        event->u.media_player_es_changed.i_type != libvlc_track_text)
        return;
    // The listener is copied, so the posted call carries the owner and generation even if the
    // listener is freed before it runs.
    const TListener from = *static_cast<const TListener*>(listener);
    const int type = event->type;
    QMetaObject::invokeMethod(
        from.Owner, [from, type] { from.Owner->HandleEvent(from.Generation, type); }, Qt::QueuedConnection);
}

void TVlcPlayback::HandleEvent(quint64 generation, int type) {
    // A queued event from a retired player can arrive after a new player is made; without this
    // check, an old EndReached would end the new title.
    if (!FPlayer || generation != FGeneration)
        return; // from a player retired since
    switch (type) {
    case libvlc_MediaPlayerEncounteredError:
        // FEnded makes State() report Stopped and makes Run restart playback rather than unpause.
        FEnded = true;
        emit Failed(FDiscFolder + " could not be played.");
        break;
    case libvlc_MediaPlayerEndReached:
        FEnded = true;
        emit Ended();
        break;
    case libvlc_MediaPlayerESAdded:
        ApplySubpicture();
        break;
    }
}

void TVlcPlayback::Deactivate() {
    Retire();
    FActive = false;
    FWanted = Stopped;
}

void TVlcPlayback::Activate(quintptr videoWindow) {
    Retire();
    FWindow = videoWindow;
    // Without an instance FActive stays false, and State() then reports Unavailable.
    FActive = EnsureInstance();
    FWanted = Stopped;
    FEnded = false;
    if (FActive)
        NewPlayer();
}

void TVlcPlayback::Clear() {
    Retire();
    FWanted = Stopped;
}

void TVlcPlayback::RenderDvd(const QString& ifoPath) {
    // An image or a drive plays as it is; a folder by the folder of its VIDEO_TS.IFO.
    FDiscFolder = IsDiscFile(ifoPath) ? ifoPath : QFileInfo(ifoPath).absolutePath();
}

void TVlcPlayback::Run() {
    if (!FActive)
        return;
    // With no media loaded, only Playing is recorded, and Play starts the player once media is
    // set; unpause is used only when paused and not ended.
    if (FPlayer && FHasMedia) {
        if (FWanted == Paused && !FEnded)
            libvlc_media_player_set_pause(FPlayer, 0);
        else
            libvlc_media_player_play(FPlayer);
    }
    FEnded = false;
    FWanted = Playing;
}

void TVlcPlayback::Pause() {
    if (!FActive)
        return;
    if (FPlayer && FHasMedia)
        libvlc_media_player_set_pause(FPlayer, 1);
    FWanted = Paused;
}

void TVlcPlayback::Stop() {
    // The player is retired entirely; the next Play makes a new one.
    Retire();
    FWanted = Stopped;
}

TDvdPlayback::TState TVlcPlayback::State() const {
    if (!FActive)
        return Unavailable;
    // Reports what was asked, not what libVLC is doing yet; PlayerState gives the latter.
    if (!FPlayer || FEnded)
        return Stopped;
    return FWanted;
}

// libVLC 3 reads the title and chapter after "#" counted from 1 (a title 0 also plays the first one).
QString TVlcPlayback::Location(const QString& discFolder, int title, int chapter) {
    QString location = "dvdsimple://" + QString::fromLatin1(QUrl::toPercentEncoding(discFolder, "/"));
    location += QStringLiteral("#%1").arg(title);
    if (chapter > 0)
        location += QStringLiteral(":%1").arg(chapter);
    return location;
}

void TVlcPlayback::Play(int title, int chapter) {
    if (!FActive) {
        // The start error is posted as a queued call, so Failed reaches the caller after Play has
        // returned.
        if (!FInstanceError.isEmpty())
            QMetaObject::invokeMethod(
                this, [this] { emit Failed(FInstanceError); }, Qt::QueuedConnection);
        return;
    }
    // A player that already has media is replaced rather than given new media; a missing one is
    // made.
    if (FHasMedia || !FPlayer) {
        Retire();
        NewPlayer();
    }
    if (!FPlayer)
        return;
    libvlc_media_t* media =
        libvlc_media_new_location(FInstance, Location(FDiscFolder, title, chapter).toUtf8());
    if (!media)
        return;
    libvlc_media_player_set_media(FPlayer, media);
    libvlc_media_release(media);
    FHasMedia = true;
    FEnded = false;
    // The player starts only if Run asked for it; otherwise it waits for Run.
    if (FWanted == Playing)
        libvlc_media_player_play(FPlayer);
}

void TVlcPlayback::PlayTitle(int title) {
    Play(title, 0);
}

void TVlcPlayback::PlayChapterInTitle(int title, int chapter) {
    Play(title, chapter);
}

void TVlcPlayback::PlayAtTime(const TDvdTimeCode& time) {
    if (FPlayer && FHasMedia)
        libvlc_media_player_set_time(FPlayer,
                                     ((time.Hours * 60LL + time.Minutes) * 60 + time.Seconds) * 1000);
}

void TVlcPlayback::SetSubpictureState(bool on) {
    FSubpicturesOn = on;
    ApplySubpicture();
}

void TVlcPlayback::SelectSubpictureStream(int stream) {
    FSubpictureStream = stream;
    ApplySubpicture();
}

// libVLC lists a title's subtitles only once it has opened it, so the choice is applied again as each
// subtitle track appears.
void TVlcPlayback::ApplySubpicture() {
    if (!FPlayer || !FHasMedia)
        return;
    // -1 makes libvlc_video_set_spu turn the subtitles off.
    int wanted = -1;
    if (FSubpicturesOn && FSubpictureStream >= 0) {
        libvlc_track_description_t* list = libvlc_video_get_spu_description(FPlayer);
        int index = 0;
        // Tracks with a negative id are not counted, so stream 0 is the first real subtitle.
        // Example: ids -1, 3, 4 with stream 1 choose id 4.
        for (libvlc_track_description_t* t = list; t; t = t->p_next) {
            if (t->i_id < 0)
                continue; // "Disable"
            if (index++ == FSubpictureStream)
                wanted = t->i_id;
        }
        libvlc_track_description_list_release(list);
        // The choice is left unapplied until its track is listed; the ESAdded event calls this
        // method again.
        if (wanted < 0)
            return; // not there (yet)
    }
    // libVLC is called only when the track actually changes.
    if (libvlc_video_get_spu(FPlayer) != wanted)
        libvlc_video_set_spu(FPlayer, wanted);
}

int TVlcPlayback::ShownSubpictureStream() const {
    if (!FPlayer || !FHasMedia)
        return -1;
    const int current = libvlc_video_get_spu(FPlayer);
    // Tracks are counted as ApplySubpicture counts them, so the result matches
    // SelectSubpictureStream's numbering.
    int index = 0, shown = -1;
    libvlc_track_description_t* list = libvlc_video_get_spu_description(FPlayer);
    for (libvlc_track_description_t* t = list; t; t = t->p_next) {
        if (t->i_id < 0)
            continue;
        if (t->i_id == current)
            shown = index;
        ++index;
    }
    libvlc_track_description_list_release(list);
    return shown;
}

TDvdPlayback::TState TVlcPlayback::PlayerState() const {
    if (!FActive)
        return Unavailable;
    if (!FPlayer || !FHasMedia)
        return Stopped;
    switch (libvlc_media_player_get_state(FPlayer)) {
    // Opening and buffering count as Playing because the player is on its way there; every other
    // state counts as Stopped.
    case libvlc_Opening:
    case libvlc_Buffering:
    case libvlc_Playing:
        return Playing;
    case libvlc_Paused:
        return Paused;
    default:
        return Stopped;
    }
}

qint64 TVlcPlayback::TitleTimeMs() const {
    // Returns -1 when there is no player or no media.
    return FPlayer && FHasMedia ? libvlc_media_player_get_time(FPlayer) : -1;
}
