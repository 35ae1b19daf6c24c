/*
 * Plays the focused row's full range from the disc through TDvdPlayback into a native child
 * window, steered by three timers. Play opens the disc, starts the title or chapter, resets the
 * elapsed count and the slider, and starts the one-second clock; each tick adds a second, updates
 * the play-time label and moves the slider as a percentage of PreviewLength, stopping at the end.
 * A user move of the slider sets SliderState to SliderSeekPending, which freezes the clock until
 * the delay timer seeks. SliderState is shared by every handler so that moves made by the clock
 * never trigger a seek. Ended and Failed from the player reset everything to idle.
 */
#include "PreviewPanel.h"

#include "dvd/DiscSource.h"

#include "PreviewDialogs.h"
#include "tasks/ProductInfo.h"
#include "tasks/TaskNode.h"
#include "tasks/TimeText.h"
#include "preview/DvdPlayback.h"
#include "profiles/IniFile.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// std::nearbyint uses the current rounding mode, which by default rounds halves to even: 2.5 gives
// 2 and 3.5 gives 4.
int RoundHalfEven(double v) {
    return int(std::nearbyint(v));
}

// The button is parented to the panel, so Qt deletes it along with the panel.
QToolButton* Button(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const char* hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

} // namespace

TPreviewPanel::TPreviewPanel(TDvdPlayback& playback, TPreviewHost& host, const QString& preferencesPath,
                             QWidget* parent)
    : QWidget(parent), FPlayback(playback), FHost(host), FPreferencesPath(preferencesPath) {
    setObjectName("panPreview");
    // libVLC draws into this native window.
    VideoWindow = new QWidget(this);
    VideoWindow->setObjectName("VideoWindow");
    // A native window gives VideoWindow its own handle for winId() at Play; the next attribute
    // keeps its parent widgets from becoming native too.
    VideoWindow->setAttribute(Qt::WA_NativeWindow);
    VideoWindow->setAttribute(Qt::WA_DontCreateNativeAncestors);
    VideoWindow->setAutoFillBackground(true);
    QPalette black = VideoWindow->palette();
    black.setColor(QPalette::Window, Qt::black);
    VideoWindow->setPalette(black);
    VideoWindow->setMinimumSize(160, 120);
    VideoWindow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    TrackBar = new QSlider(Qt::Horizontal, this);
    TrackBar->setObjectName("TrackBar");
    // The slider's position is a percentage of PreviewLength, not a time.
    TrackBar->setRange(0, 100);
    labStart = new QLabel("00:00:00", this);
    labStart->setObjectName("labStart");
    labMiddle = new QLabel("00:00:00", this);
    labMiddle->setObjectName("labMiddle");
    labMiddle->setAlignment(Qt::AlignCenter);
    labMiddle->setMinimumWidth(1); // hidden rather than squeezed: see FitTimeLabels
    labEnd = new QLabel("00:00:00", this);
    labEnd->setObjectName("labEnd");
    labEnd->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labPreviewPlayTime = new QLabel("00:00:00", this);
    labPreviewPlayTime->setObjectName("labPreviewPlayTime");
    bbtnPlay = Button(this, "bbtnPlay", QStyle::SP_MediaPlay, "Play");
    bbtnPause = Button(this, "bbtnPause", QStyle::SP_MediaPause, "Pause / Resume");
    bbtnStop = Button(this, "bbtnStop", QStyle::SP_MediaStop, "Stop");

    tmrPreview = new QTimer(this);
    tmrPreview->setObjectName("tmrPreview");
    // Each timeout counts as exactly one second of PreviewElapsed.
    tmrPreview->setInterval(1000);
    tmrPreviewDragDelay = new QTimer(this);
    tmrPreviewDragDelay->setObjectName("tmrPreviewDragDelay");
    // With the two-step SeekDelayState, a seek follows between 200 and 400 ms after the last move,
    // because a running timer is not restarted.
    tmrPreviewDragDelay->setInterval(200);
    tmrPausedSeek = new QTimer(this);
    tmrPausedSeek->setObjectName("tmrPausedSeek");
    tmrPausedSeek->setSingleShot(true);
    tmrPausedSeek->setInterval(PausedSeekShowMs);

    auto* times = new QHBoxLayout;
    times->addWidget(labStart);
    times->addWidget(labMiddle, 1);
    times->addWidget(labEnd);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbtnPlay);
    buttons->addWidget(bbtnPause);
    buttons->addWidget(bbtnStop);
    buttons->addStretch();
    buttons->addWidget(labPreviewPlayTime);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(VideoWindow, 1);
    layout->addWidget(TrackBar);
    layout->addLayout(times);
    layout->addLayout(buttons);

    connect(bbtnPlay, &QToolButton::clicked, this, &TPreviewPanel::bbtnPlayClick);
    connect(bbtnPause, &QToolButton::clicked, this, &TPreviewPanel::bbtnPauseClick);
    connect(bbtnStop, &QToolButton::clicked, this, &TPreviewPanel::bbtnStopClick);
    connect(tmrPreview, &QTimer::timeout, this, &TPreviewPanel::tmrPreviewTimer);
    connect(tmrPreviewDragDelay, &QTimer::timeout, this, &TPreviewPanel::tmrPreviewDragDelayTimer);
    // When the paused-seek window runs out, the player is paused again directly.
    connect(tmrPausedSeek, &QTimer::timeout, &FPlayback, &TDvdPlayback::Pause);
    connect(TrackBar, &QSlider::valueChanged, this, &TPreviewPanel::TrackBarChange);
    // Queued, so the handlers run later from the event loop, after the emitting call has returned.
    connect(&FPlayback, &TDvdPlayback::Ended, this, &TPreviewPanel::PlaybackEnded, Qt::QueuedConnection);
    connect(&FPlayback, &TDvdPlayback::Failed, this, &TPreviewPanel::PlaybackFailed, Qt::QueuedConnection);
}

void TPreviewPanel::ShowFirstUseNotice() {
    TIniFile ini(FPreferencesPath);
    // A missing key counts as true: the notice has not been shown yet.
    if (!ini.ReadBool("Main", "FirstUse", true))
        return;
    Dialogs::Message(window(), kProductTitle,
                     "This product is not designed for playing DVD movies, so it\n"
                     "may not play some copyright (region) protected DVD properly.\n"
                     "Note: Ripping copyright protected DVD is illegal in some countries.",
                     Dialogs::TIcon::Information);
    try {
        ini.WriteBool("Main", "FirstUse", false);
    } catch (const std::exception&) {
        // An unwritable preferences file only means the notice comes again next time.
    }
}

// Moves the slider without the move counting as the user's: no seek follows.
void TPreviewPanel::SetSliderQuietly(int position) {
    // The previous state is put back afterwards, so a call made during a tick or a pending seek
    // leaves that state as it was.
    const int state = SliderState;
    SliderState = SliderByClock;
    TrackBar->setValue(position);
    SliderState = state;
}

void TPreviewPanel::bbtnPlayClick() {
    const TTaskNode* row = FHost.PreviewRow();
    if (!row)
        return;
    ShowFirstUseNotice();
    FHost.ShowHintPanel("Loading.   Please wait....");
    // The previous playback is cleared before the file check, so an old preview stops even when
    // the new disc is missing.
    FPlayback.Clear();
    FPlayback.Deactivate();
    // DiscPath names either the disc file itself or a folder ending in "/"; for "D:/VIDEO_TS/"
    // this becomes "D:/VIDEO_TS/VIDEO_TS.IFO".
    const QString ifo = IsDiscFile(FHost.DiscPath()) ? FHost.DiscPath() : FHost.DiscPath() + "VIDEO_TS.IFO";
    if (!QFileInfo(ifo).exists()) {
        Dialogs::Message(window(), "VIDEO_TS.IFO not found",
                         ifo + " can not be found. Please insert and open the DVD.",
                         Dialogs::TIcon::Information);
        FHost.HideHintPanel();
        return;
    }
    // Stopped first so that a pending Pause from an earlier paused seek cannot hit the new
    // playback.
    tmrPausedSeek->stop();
    FPlayback.Activate(VideoWindow->winId());
    FPlayback.RenderDvd(ifo);
    FPlayback.Run();
    PreviewElapsed = 0;
    tmrPreviewDragDelay->stop();
    // Quiet, so returning to 0 does not schedule a seek.
    SetSliderQuietly(0);

    ShowTimesOf(row);
    // The offset is added to slider-derived times to make them absolute. For a range from 00:01:00
    // to 00:03:30, the offset is 60 and the length 150.
    PreviewStartOffset = RoundHalfEven(row->FullStart);
    PreviewLength =
        RoundHalfEven(TimeTextToSeconds(row->FullEndText) - TimeTextToSeconds(row->FullStartText));

    // A title, or a row with no parent, plays as a title by its number; a chapter plays by its
    // parent title's number and its own.
    if (row->IsTitle() || !row->Parent)
        FPlayback.PlayTitle(row->Number);
    else
        FPlayback.PlayChapterInTitle(row->Parent->Number, row->Number);
    FHost.HideHintPanel();
    // The slider is released only once playback has started, so moves before that are ignored as
    // if they were the clock's.
    SliderState = SliderFree;
    tmrPreview->start();

    // Entry 0 "None" shows no subtitle; entry k the title's k-th, as the conversion burns it in.
    const int entry = FHost.SubtitleEntry();
    // For entry 2, subpictures are turned on and stream 1 is selected.
    FPlayback.SetSubpictureState(entry > 0);
    if (entry > 0)
        FPlayback.SelectSubpictureStream(entry - 1);
}

void TPreviewPanel::ShowTimesOf(const TTaskNode* row) {
    if (!row) {
        // With no row, all four labels show zero seconds.
        for (QLabel* label : {labStart, labMiddle, labEnd, labPreviewPlayTime})
            label->setText(SecondsToTimeText(0));
    } else {
        const double start = TimeTextToSeconds(row->FullStartText);
        const double end = TimeTextToSeconds(row->FullEndText);
        labStart->setText(row->FullStartText);
        labEnd->setText(row->FullEndText);
        // The midpoint is rounded: 60 and 210 give 135 seconds.
        labMiddle->setText(SecondsToTimeText(RoundHalfEven((start + end) / 2)));
        labPreviewPlayTime->setText(row->FullStartText);
    }
    FitTimeLabels();
}

// At the narrowest the three times would run into each other: the middle one shows only where it fits
// between the two ends with a gap on either side, and does not widen the panel.
void TPreviewPanel::FitTimeLabels() {
    // The gap is two spaces' width, kept on each side of the middle label.
    const int gap = 2 * fontMetrics().horizontalAdvance(QLatin1Char(' '));
    const int needed =
        labStart->sizeHint().width() + gap + labMiddle->sizeHint().width() + gap + labEnd->sizeHint().width();
    labMiddle->setHidden(width() < needed);
}

void TPreviewPanel::resizeEvent(QResizeEvent* event) {
    // The fit is redone after every resize, because the room for the middle label depends on the
    // panel's width.
    QWidget::resizeEvent(event);
    FitTimeLabels();
}

void TPreviewPanel::ShowRowTimes(const TTaskNode* row) {
    const TDvdPlayback::TState state = FPlayback.State();
    // While a preview plays or is paused, the labels keep the range it plays.
    if (state != TDvdPlayback::Playing && state != TDvdPlayback::Paused)
        ShowTimesOf(row);
}

void TPreviewPanel::tmrPreviewTimer() {
    // While a seek is pending, the clock neither counts nor moves the slider, so the user's
    // position is not overwritten.
    if (SliderState == SliderSeekPending)
        return;
    // Marked as the clock's move so that the setValue below does not reach TrackBarChange as a
    // seek.
    SliderState = SliderByClock;
    ++PreviewElapsed;
    // The time is the row's start plus the elapsed seconds: 60 plus 5 shows 65 seconds.
    labPreviewPlayTime->setText(SecondsToTimeText(TimeTextToSeconds(labStart->text()) + PreviewElapsed));
    // The check avoids a division by zero; 30 seconds elapsed of 150 puts the slider at 20.
    if (PreviewLength != 0)
        TrackBar->setValue(RoundHalfEven(double(PreviewElapsed) / PreviewLength * 100));
    // With PreviewLength 0, the first tick already stops the preview.
    if (PreviewElapsed >= PreviewLength)
        bbtnStopClick();
    SliderState = SliderFree;
}

void TPreviewPanel::TrackBarChange(int position) {
    if (SliderState == SliderByClock)
        return;
    // The slider percentage is turned back into seconds: position 50 of length 150 with offset 60
    // gives 75 + 60 = 135. The label updates at once, and the seek waits for the delay timer.
    const int target = RoundHalfEven(position * double(PreviewLength) / 100) + PreviewStartOffset;
    labPreviewPlayTime->setText(SecondsToTimeText(target));
    // Any move restarts the rest count, so a continuing drag keeps postponing the seek.
    SeekDelayState = 0;
    if (!tmrPreviewDragDelay->isActive())
        tmrPreviewDragDelay->start(); // a running delay keeps its rhythm
    SliderState = SliderSeekPending;
}

// The seek happens once the slider has rested for one whole tick.
void TPreviewPanel::tmrPreviewDragDelayTimer() {
    if (SliderState == SliderByClock)
        return;
    // The first quiet tick only marks the rest; a move before the next tick sets the count back to
    // 0.
    if (SeekDelayState == 0) {
        SeekDelayState = 1;
        return;
    }
    SeekDelayState = 0;
    tmrPreviewDragDelay->stop();
    SliderState = SliderSeekPending;
    // Elapsed is recomputed from the slider, so the clock continues from the new place.
    PreviewElapsed = RoundHalfEven(TrackBar->value() * double(PreviewLength) / 100);
    // Paused, the player runs for a moment to show the new place, and the clock stays still.
    const bool paused = FPlayback.State() == TDvdPlayback::Paused || tmrPausedSeek->isActive();
    if (paused && !tmrPausedSeek->isActive())
        FPlayback.Run();
    // TimeCodeOf receives the absolute time, that is, the elapsed seconds plus the row's start.
    FPlayback.PlayAtTime(TimeCodeOf(PreviewElapsed + PreviewStartOffset));
    if (paused)
        tmrPausedSeek->start();
    SliderState = SliderFree;
}

void TPreviewPanel::bbtnPauseClick() {
    if (tmrPausedSeek->isActive()) {
        // Resume while a paused seek shows its picture: the player runs already, and now stays running.
        tmrPausedSeek->stop();
        tmrPreview->start();
        return;
    }
    // In any state other than Playing or Paused, the button does nothing.
    switch (FPlayback.State()) {
    case TDvdPlayback::Playing:
        tmrPreview->stop();
        FPlayback.Pause();
        break;
    case TDvdPlayback::Paused:
        tmrPreview->start();
        FPlayback.Run();
        break;
    default:
        break;
    }
}

void TPreviewPanel::bbtnStopClick() {
    const TDvdPlayback::TState state = FPlayback.State();
    // A stop when nothing plays or is paused is ignored, so Stop() can be called at any time.
    if (state != TDvdPlayback::Playing && state != TDvdPlayback::Paused)
        return;
    FPlayback.Stop();
    tmrPreview->stop();
    tmrPausedSeek->stop();
    TrackBar->setValue(0);
    FPlayback.Clear();
}

// The title ran out before the clock did (its end lies before the row's listed end).
void TPreviewPanel::PlaybackEnded() {
    // An inactive clock means the preview was already stopped or paused, so the event is ignored.
    if (!tmrPreview->isActive())
        return;
    tmrPreview->stop();
    tmrPreviewDragDelay->stop();
    tmrPausedSeek->stop();
    // The slider is freed so that later user moves count as seeks again; the quiet reset to 0 does
    // not seek.
    SliderState = SliderFree;
    SetSliderQuietly(0);
    FPlayback.Clear();
}

// The disc could not be opened: back to idle, and say so.
void TPreviewPanel::PlaybackFailed(const QString& problem) {
    // The reset is the same as for Ended. The hint panel is hidden as well, before the problem
    // text is shown.
    tmrPreview->stop();
    tmrPreviewDragDelay->stop();
    tmrPausedSeek->stop();
    SliderState = SliderFree;
    SetSliderQuietly(0);
    FPlayback.Clear();
    FHost.HideHintPanel();
    Dialogs::Message(window(), kProductTitle, "The preview can not play this disc: " + problem,
                     Dialogs::TIcon::Information);
}
