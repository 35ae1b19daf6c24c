#include "PiecesRow.h"

#include "convert/encoders/CommandLine.h"
#include "convert/engines/DirectEngine.h"
#include "convert/engines/EncoderReports.h"
#include "convert/engines/FinalEncoder.h"
#include "convert/engines/RowFacts.h"
#include "convert/engines/ConversionFrontEnd.h"
#include "convert/engines/RowJob.h"
#include "convert/engines/DirectEngine.h"
#include "convert/checks/FreeSpace.h"
#include "convert/checks/KeptStreams.h"
#include "convert/engines/PieceJoin.h"
#include "convert/engines/PiecePlan.h"
#include "convert/engines/PiecePool.h"
#include "convert/encoders/StallWatch.h"
#include "convert/checks/StreamCheck.h"
#include "dvd/DiscSource.h"
#include "tasks/AppContext.h"
#include "tasks/RunLeftovers.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>

namespace {

// The arguments with the output's cut replaced: from offset in the stream, for length seconds.
QStringList WithCut(QStringList args, double offset, double length) {
    for (const QString option : {"-ss", "-t"})
        for (qsizetype i = args.indexOf(option); i >= 0 && i + 1 < args.size(); i = args.indexOf(option))
            args.remove(i, 2);
    args.insert(args.size() - 1, "-ss");
    args.insert(args.size() - 1, QString::number(std::max(offset, 0.0), 'f', 6));
    args.insert(args.size() - 1, "-t");
    args.insert(args.size() - 1, QString::number(length, 'f', 6));
    return args;
}

bool WriteText(const QString& path, const QString& text, QString& error) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.flush())
        return true;
    error = path + ": " + file.errorString();
    return false;
}

} // namespace

TRowOutcome TPiecesRow::Convert() {
    TRunServices& run = FJob.Run;
    const TTaskNode& item = FJob.Item;
    const QString& output = FJob.Output;
    const QString& stageTwoText = FJob.StageTwoText;
    QString& problem = FJob.Problem;
    const double seconds = ItemSeconds(item);
    const QStringList profile = SplitCommandLine(stageTwoText);
    const int count = FEngine.PiecesFor(seconds);
    // A subtitle burned in is left whole: one on screen across a cut would be missing from the later piece.
    // A copied picture is not encoded: nothing to share out.
    if (count < 2 || !KeepsVideo(profile) || CopiesVideo(profile) || item.SubtitleIndex > 0)
        return FEngine.OnePass(FJob);
    // Every reader of the row opens at the same place: what they look at there is read once.
    const auto opening = std::make_shared<TDvdStreamReader::TOpeningPacks>();
    TDvdStreamReader index;
    index.ShareOpening(opening);
    if (!run.OpenStream(index, item, problem))
        return TRowOutcome::Failed;
    // Auto: a disc that one encoder keeps up with by itself gains nothing from pieces. A drive is such a disc
    // however fast its opening came (from the system's cache, when it was read before).
    if (run.Choices.Pieces == 0) {
        const double rate = index.OpeningMBps();
        QString why;
        if (DiscKindOf(run.Context.DVDInformation.DiscPath) == TDiscKind::Device)
            why = "a drive gives its packs no faster than one encoder takes them in";
        else if (!PiecesPayAt(rate, run.Choices.Cores))
            why = "the disc gives its packs at " + QString::number(rate, 'f', 1) +
                  " MB/s, which one encoder keeps up with";
        if (!why.isEmpty()) {
            FJob.AddNotes({item.OutputName + ": made in one pass: " + why + "."});
            return FEngine.OnePass(FJob, opening);
        }
    }
    // Where the pieces are cut is found from the disc's map of VOBUs, a few packs for each cut, or else by
    // visiting every VOBU of the range (a drive would seek to each).
    const TRowRange range = RangeOf(item);
    std::vector<double> shares;
    for (int k = 1; k < count; ++k)
        shares.push_back(range.Start + (range.End - range.Start) * k / count);
    std::vector<TDvdStreamReader::TVobuStart> vobus;
    if (!index.VobuStartsAt(shares, vobus) && !index.VobuStarts(vobus)) {
        problem = "The disc cannot be read: " + index.ErrorText();
        return TRowOutcome::Failed;
    }
    const std::vector<TPieceCut> cuts = PlanPieces(vobus, range.Start, range.End, count);
    // The pictures' fields are looked at once, for the whole row and each of its pieces.
    TFieldsOnce fields;
    TOutputOptions options = run.Choices.Output;
    options.Fields = &fields;
    const QStringList whole =
        DirectArguments(index, item, stageTwoText, run.Context.MencOutputSettings, output, options);
    const TKeptCounts kept = KeptCounts(whole, !TitleOf(item).AudioTracks.isEmpty());
    // FFmpeg reads a bitmap subtitle track of an MP4 back shorter by its first line's start, so the join's
    // copy of it would end lines early: such a row is made in one pass.
    const bool mp4Subtitles = kept.Subtitles > 0 && ContainerOf(output) == TContainer::Mp4;
    if (cuts.size() < 2 || mp4Subtitles)
        return FEngine.OnePass(FJob, opening);

    // The pieces lie beside the output until they are joined.
    const QFileInfo out(output);
    problem = SpaceProblem(run.Context.WorkDir, 0, out.absolutePath(), 2 * OutputFileBytes(profile, seconds));
    if (!problem.isEmpty())
        return TRowOutcome::Failed;
    if (FJob.Cancelled())
        return TRowOutcome::Cancelled;
    QTemporaryDir folder(RunLeftovers::PiecesFolderTemplate(out.absolutePath(), out.completeBaseName()));
    if (!folder.isValid()) {
        problem = "The output file cannot be written: " + out.absolutePath() + ": " + folder.errorString();
        return TRowOutcome::Failed;
    }
    const QString extension = run.Context.OutputExt;
    // Cuts fall just before a VOBU's first picture, so that rounding cannot drop it; by much less than a
    // frame, so that the piece's frame rate does not repeat it to fill the gap before it.
    const double edge = 0.002;
    const QString pieceOptions =
        " -an -sn -dn " + PieceThreadOptions(profile, run.Choices.Cores, int(cuts.size())).join(' ');

    // The sound is taken from the pieces' own reads of the disc, which is then read once.
    // So are the subtitles read as text, at their own pace.
    const bool sound = kept.Audio > 0 || kept.Subtitles > 0, text = TTextTrackPart::Wanted(FJob);
    std::unique_ptr<TPackSpool> spool;
    if (sound || text) {
        spool = std::make_unique<TPackSpool>(folder.path(), int(cuts.size()), text ? 2 : 1);
        if (!spool->ErrorText().isEmpty()) {
            problem = "The output file cannot be written: " + spool->ErrorText();
            return TRowOutcome::Failed;
        }
    }
    std::vector<std::unique_ptr<TPiece>> pieces;
    const auto turns = std::make_shared<TReadTurns>();
    for (size_t k = 0; k < cuts.size(); ++k) {
        const TPieceCut& cut = cuts[k];
        auto piece = std::make_unique<TPiece>();
        piece->Name = QStringLiteral("piece %1 of %2").arg(k + 1).arg(cuts.size());
        piece->File = folder.filePath(QStringLiteral("piece-%1").arg(k + 1) + extension);
        piece->Reader.ShareOpening(opening);
        piece->Reader.TakeTurns(turns, int(k));
        if (!run.OpenStream(piece->Reader, item, problem))
            return TRowOutcome::Failed;
        // The picture alone is timed from its own first packet, not from the stream's first one.
        double offset = piece->Reader.VideoAloneOffsetSeconds() - edge, from = cut.Start - edge;
        if (cut.Preroll >= 0) {
            const TDvdStreamReader::TVobuStart& preroll = vobus[size_t(cut.Preroll)];
            if (!piece->Reader.StartAtVobu(preroll)) {
                problem = "The disc cannot be read: " + piece->Reader.ErrorText();
                return TRowOutcome::Failed;
            }
            offset = piece->Reader.OffsetSeconds() + cut.Start - preroll.Seconds - edge;
            from = cut.Start - edge;
        }
        // A piece reads its own part of the range, its preroll before it, and hands the part to the sound.
        if (k + 1 < cuts.size())
            piece->Reader.EndAtVobu(vobus[size_t(cuts[k + 1].Preroll) + 1].Sector);
        if (spool) {
            // A part after the first begins at its cut's VOBU, past sector 0.
            const uint32_t tapFrom = cut.Preroll >= 0 ? vobus[size_t(cut.Preroll) + 1].Sector : 0;
            piece->Reader.SetTap([part = int(k), into = spool.get()](const unsigned char* packs,
                                                                     int count) { into->Add(part, packs, count); },
                                 tapFrom);
            piece->Spool = spool.get();
            piece->Part = int(k);
        }
        const double to = k + 1 < cuts.size() ? cut.End - edge : cut.End;
        piece->Seconds = to - from;
        // The picture alone: every other stream and the chapters come with the rest.
        piece->Arguments =
            WithCut(DirectArguments(piece->Reader, item, stageTwoText + pieceOptions,
                                    run.Context.MencOutputSettings, piece->File, {false, false, true, &fields}),
                    offset, piece->Seconds);
        pieces.push_back(std::move(piece));
    }
    // The rest of the output (its audio and subtitle tracks, its chapters) is made once, whole, as the one
    // pass would make it; the joined file is checked for what the one pass would keep.
    QString rest;
    if (sound) {
        auto piece = std::make_unique<TPiece>();
        piece->Name = "the audio";
        piece->File = rest = folder.filePath("rest" + extension);
        // Opened for what the encoder is told of the stream; the packs come from the pieces.
        piece->Reader.ShareOpening(opening);
        if (!run.OpenStream(piece->Reader, item, problem))
            return TRowOutcome::Failed;
        QStringList notes;
        piece->Arguments = DirectArguments(piece->Reader, item, stageTwoText + " -vn",
                                           run.Context.MencOutputSettings, piece->File, options, &notes);
        FJob.AddNotes(notes);
        spool->SetPrefix(piece->Reader.TakePrefix());
        piece->Spool = spool.get();
        piece->SoundOfPieces = true;
        pieces.push_back(std::move(piece));
    }

    FJob.Work.Progress.StartStageTwo();
    if (text)
        FJob.Work.Text = TTextTrackPart::StartFor(
            FJob, {[into = spool.get()](char* bytes, qint64 maxBytes, const std::atomic<bool>& stop) {
                       return into->Read(bytes, maxBytes, stop, 1);
                   },
                   [from = spool.get()] { return from->ErrorText(); }, index.OffsetSeconds(), index.Palette(),
                   index.Outline().Subtitles});
    if (FJob.Work.Text) // the progress waits for the text from the start
        FJob.Work.Text->HoldProgress(FJob.Work);
    TPiecePool pool(pieces);
    pool.Pump = [this] { FJob.Run.FrontEnd.PumpEvents(); };
    pool.StopRequested = [this] { return FJob.Cancelled(); };
    int reads = 2; // the tracker passes over an encoder's first two reads
    pool.Advance = [&](double done) {
        FJob.Work.Progress.StageTwoChunk("time=" + QString::number(done, 'f', 2) + " ", reads++);
        if (FJob.Work.Text)
            FJob.Work.Text->HoldProgress(FJob.Work);
        FJob.Show();
    };
    if (!pool.Start(run.StageTwoExe(), problem)) {
        FJob.Work.Text.reset();
        FJob.Report(kProductTitle, "Error\n" + problem);
        return TRowOutcome::LaunchFailed;
    }
    const TPiecePool::TOutcome made = pool.Run(run.Choices.StallSeconds, problem);
    if (made != TPiecePool::Done)
        FJob.Work.Text.reset();
    if (made == TPiecePool::Cancelled || FJob.Cancelled())
        return TRowOutcome::Cancelled;
    if (made == TPiecePool::Failed)
        return TRowOutcome::Failed;
    for (const auto& piece : pieces)
        FJob.AddDamage(piece->Reader.Damage());

    QStringList files;
    for (const auto& piece : pieces)
        if (piece->File != rest)
            files << piece->File;
    const QString list = folder.filePath("pieces.txt");
    QString error;
    if (!WriteText(list, ConcatList(files), error)) {
        problem = "The pieces cannot be joined: " + error;
        return TRowOutcome::Failed;
    }
    TFinalEncoder encoder(FJob);
    // The joined file is measured against what the profile keeps, as a file made in one pass.
    encoder.CheckedArguments = whole;
    if (!encoder.Start([&](const QString& path) { return JoinArguments(list, rest, profile, seconds, path); })) {
        FJob.Work.Text.reset();
        return encoder.LaunchFailed() ? TRowOutcome::LaunchFailed : TRowOutcome::Failed;
    }
    TStallWatch watch(run.Choices.StallSeconds);
    const bool ended = encoder.Read(watch);
    return FEngine.FinishRow(FJob, encoder, ended, watch, kStageTwo + " joining the pieces");
}
