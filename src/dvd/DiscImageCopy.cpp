/*
 * Copies a disc or an image, sector by sector, into an image file with a map beside it, and on a
 * later run resumes from that map. Run first refuses bad settings, then either loads an earlier
 * map and checks it against the disc and the image, or makes a new image of the disc's size. It
 * hands TImageFiles to TDiscRescue as the sink that takes the read data and the map saves, and
 * turns the rescue's end into an outcome and a message. ProgressText and TSpeedMeter turn progress
 * reports into a line for the user.
 */
#include "DiscImageCopy.h"

#include "DiscSource.h"
#include "SectorReader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 kSector = TDiscRescue::kSector;
// 64 << 20 is 67,108,864 bytes; a map file larger than this is refused before it is read.
constexpr qint64 kLargestMap = 64 << 20; // a map of millions of blocks; anything larger is not one

// The C library's text for an errno value, in the local 8-bit encoding.
QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString Megabytes(qint64 bytes) {
    // The switch to GB happens at 2^30 bytes, but the division is by 10^9: 4,700,000,000 bytes
    // gives "4.70 GB", and 500,000,000 gives "500.0 MB".
    return bytes >= (qint64(1) << 30) ? QString::number(double(bytes) / 1e9, 'f', 2) + " GB"
                                      : QString::number(double(bytes) / 1e6, 'f', 1) + " MB";
}

QString SectorsText(qint64 n) {
    return n == 1 ? QStringLiteral("1 sector") : QStringLiteral("%1 sectors").arg(n);
}

// The image and its map: what was read goes into the image first, and the map, which says what the image
// holds, is written after it (and after the image's data is on the disk), each time whole under a
// temporary name renamed over the old one. A copy stopped or killed at any moment leaves a map that claims
// nothing the image does not hold.
class TImageFiles : public TRescueSink {
public:
    // The start time is taken once, so every map saved in this run carries the same heading time.
    TImageFiles(int fd, QString image, QString commandLine)
        : FFd(fd), FImage(std::move(image)), FCommandLine(std::move(commandLine)),
          FStartTime(QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss")) {}
    // The object owns the descriptor: once Run hands fd over, only this destructor closes it.
    ~TImageFiles() override { ::close(FFd); }

    // pwrite may write less than asked, so the loop goes on from where it stopped, and an
    // interrupted call is retried.
    bool Write(qint64 pos, const char* data, qint64 bytes) override {
        for (qint64 done = 0; done < bytes;) {
            const ssize_t n = ::pwrite(FFd, data + done, size_t(bytes - done), off_t(pos + done));
            if (n < 0 && errno == EINTR)
                continue;
            // A write of zero bytes sets no errno, so it is reported as a full disk (ENOSPC).
            if (n <= 0) {
                Error = FImage + " cannot be written: " + ErrorText(n < 0 ? errno : ENOSPC);
                return false;
            }
            done += n;
        }
        return true;
    }

    bool SaveMap(const TRescueMap& map) override {
        // The image's data reaches the disk before the map that claims it; EINVAL, a descriptor
        // that cannot be synced, is let pass.
        if (::fdatasync(FFd) != 0 && errno != EINVAL) {
            Error = FImage + " cannot be written: " + ErrorText(errno);
            return false;
        }
        QSaveFile file(MapPathOf(FImage));
        // QSaveFile never falls back to writing the map in place, so a failed save leaves the old
        // map whole.
        file.setDirectWriteFallback(false);
        const QByteArray text = map.Text(FCommandLine, FStartTime);
        // A short write fails the save; commit() renames the temporary file over the map only when
        // everything was written.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
            Error = MapPathOf(FImage) + " cannot be written: " + file.errorString();
            return false;
        }
        return true;
    }

    QString Error;

private:
    int FFd;
    QString FImage, FCommandLine, FStartTime;
};

TImageCopyResult Refuse(const QString& message) {
    TImageCopyResult result;
    result.Outcome = TImageCopyResult::Refused;
    result.Message = message;
    return result;
}

// Whether the image holds what the disc holds where both can be told apart: the volume descriptor (sector
// 16) and the UDF anchor (sector 256), where the map says the image has them and the disc reads them. A
// drive that does not answer, or is gone, leaves its outcome in trouble.
bool SameDisc(TSectorSource& disc, int image, const TRescueMap& map, TReadOutcome& trouble) {
    char fromDisc[kSector], fromImage[kSector];
    trouble = TReadOutcome::Read;
    // Only sectors that lie inside the map's size and that the map marks Finished are compared; if
    // neither can be, the answer is true.
    for (const qint64 sector : {16, 256}) {
        const qint64 pos = sector * kSector;
        if (pos + kSector > map.Size() || map.StatusAt(pos) != TBlockStatus::Finished)
            continue;
        const TReadOutcome read = disc.Read(pos, kSector, fromDisc);
        if (read == TReadOutcome::Failed)
            continue; // damaged there: it cannot tell
        // Gone, Stopped or a timed-out read is passed out through trouble with true, so the caller
        // must check trouble as well as the result.
        if (read != TReadOutcome::Read) {
            trouble = read;
            return true;
        }
        if (::pread(image, fromImage, kSector, pos) != kSector ||
            std::memcmp(fromDisc, fromImage, kSector) != 0)
            return false;
    }
    return true;
}

} // namespace

QString MapPathOf(const QString& image) {
    return image + ".map";
}

TImageCopyResult TDiscImageCopy::Run(const std::function<void(const TRescueProgress&)>& progress,
                                     const std::atomic<bool>& stop) {
    // Every refusal below comes before any file is opened for writing or created.
    const QString& disc = FSettings.Disc;
    const QString& image = FSettings.Target;
    const QString mapPath = MapPathOf(image);
    switch (DiscKindOf(disc)) {
    case TDiscKind::Folder:
        return Refuse(disc + " is a folder: an image is made of a disc in a drive (such as /dev/sr0) or of "
                             "another image. A folder's files convert as they are.");
    case TDiscKind::Other:
        return Refuse(NotADiscText(disc));
    default:
        break;
    }
    if (image.isEmpty())
        return Refuse("no image file was named to save the disc to");
    const QFileInfo target(image);
    if (target.isDir())
        return Refuse(image + " is a folder: name the image file to write (such as " +
                      QDir(image).filePath(DiscFileStem(disc) + ".iso") + ")");
    if (!target.absoluteDir().exists())
        return Refuse(image + ": the folder " + target.absolutePath() + " does not exist");
    // Comparing canonical paths catches the target named by another path, such as a link to the
    // image being copied.
    if (target.exists() && target.canonicalFilePath() == QFileInfo(disc).canonicalFilePath())
        return Refuse(image + " is the disc itself: name another file to save it to");

    QString why;
    // The reader keeps the read bound and the stop flag, so a hung drive or a stop also ends the
    // checks below.
    std::unique_ptr<TSectorReader> reader = TSectorReader::Open(disc, FSettings.ReadBound, stop, &why);
    if (!reader)
        return Refuse(why);
    if (reader->Size() <= 0)
        return Refuse(disc + ": the drive holds no disc (its size is 0)");

    // An earlier copy's map, checked against the disc and the image before anything is written; else a new
    // image of the disc's size, never over a file that is there.
    TRescueMap map(reader->Size());
    int fd = -1;
    bool created = false;
    if (QFileInfo::exists(mapPath)) {
        QFile file(mapPath);
        if (QFileInfo(mapPath).size() > kLargestMap || !file.open(QIODevice::ReadOnly))
            return Refuse(mapPath + " cannot be read as a map: " +
                          (file.isOpen() ? QStringLiteral("it is too large") : file.errorString()) +
                          ". Nothing was changed.");
        const std::optional<TRescueMap> read = TRescueMap::Parse(file.readAll(), &why);
        if (!read)
            return Refuse(mapPath + " is not a map of a disc copy (" + why + "). Nothing was changed.");
        // The map must be of a disc of exactly the reader's size; otherwise it belongs to another
        // disc.
        if (read->Size() != reader->Size())
            return Refuse(mapPath + " is the map of a disc of " + QString::number(read->Size()) +
                          " bytes, but " + disc + " has " + QString::number(reader->Size()) +
                          " bytes: it belongs to another disc. Nothing was changed.");
        if (!target.exists())
            return Refuse(mapPath + " is the map of " + image +
                          ", which is not there: remove the map to start a new copy. Nothing was changed.");
        // The image's length must equal the map's disc size, which is the size a new image is
        // given.
        if (target.size() != read->Size())
            return Refuse(image + " has " + QString::number(target.size()) + " bytes, but its map " +
                          mapPath + " is of " + QString::number(read->Size()) +
                          " bytes: they do not belong together. Nothing was changed.");
        // Opened without O_CREAT or O_TRUNC, so the sectors an earlier run read are kept.
        fd = ::open(QFile::encodeName(image).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return Refuse(image + " cannot be opened for writing: " + ErrorText(errno));
        TReadOutcome trouble;
        const bool same = SameDisc(*reader, fd, *read, trouble);
        // The descriptor is closed here because TImageFiles has not yet taken it over.
        if (!same || trouble != TReadOutcome::Read) {
            ::close(fd);
            TImageCopyResult result = Refuse(
                trouble != TReadOutcome::Read
                    ? disc + " does not answer (" +
                          (trouble == TReadOutcome::Gone ? ErrorText(reader->LastError())
                                                         : QStringLiteral("no answer within the bound")) +
                          "). Nothing was changed."
                    : image + " holds another disc than " + disc +
                          " (their volume descriptors differ): its map does not belong to this disc. "
                          "Nothing was changed.");
            // A stop during the check is reported as a stop, not as a refusal.
            if (trouble == TReadOutcome::Stopped) {
                result.Outcome = TImageCopyResult::Stopped;
                result.Message = "The copy was stopped before it began. Nothing was changed.";
            }
            return result;
        }
        map = *read;
    } else {
        // isSymLink also catches a dangling link, which exists() reports as absent because it
        // follows links.
        if (target.exists() || target.isSymLink())
            return Refuse(image + " exists and has no map (" + mapPath +
                          ") of an unfinished copy: choose another name, or remove the file.");
        // O_EXCL makes the open fail if a file appears under the name after the checks above.
        fd = ::open(QFile::encodeName(image).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return Refuse(image + " cannot be made: " + ErrorText(errno));
        created = true;
        // The room is taken at once, so a disk too small says so now, not hours into the copy.
        int error = ::posix_fallocate(fd, 0, off_t(reader->Size()));
        // posix_fallocate returns the error rather than setting errno; where it is not supported,
        // ftruncate gives the image its length, but reserves no room.
        if (error == EOPNOTSUPP || error == EINVAL)
            error = ::ftruncate(fd, off_t(reader->Size())) == 0 ? 0 : errno;
        if (error != 0) {
            ::close(fd);
            // A half-made image is removed, so a second run does not find an image without a map.
            QFile::remove(image);
            return Refuse(image + " cannot be made (" + Megabytes(reader->Size()) + "): " + ErrorText(error));
        }
    }

    TImageFiles files(fd, image, FSettings.CommandLine);
    // A new image gets its map at once, so the image never lies on disk without one; if that
    // fails, both are removed.
    if (created && !files.SaveMap(map)) {
        QFile::remove(image);
        QFile::remove(mapPath);
        return Refuse(files.Error);
    }
    TDiscRescue rescue(*reader, files, map, FSettings.Retries);
    const TDiscRescue::TEnd end = rescue.Run(progress, stop);

    TImageCopyResult result;
    result.FailedReads = rescue.FailedReads();
    // Unfinished bytes round up to whole sectors: 2049 bytes count as 2 sectors.
    result.MissingSectors = (map.BytesNotFinished() + kSector - 1) / kSector;
    result.ScrambledPacks = rescue.ScrambledPacks();
    if (result.ScrambledPacks > 0)
        result.ScrambledNote =
            disc + " is scrambled (CSS): " + QString::number(result.ScrambledPacks) +
            " of the video and audio packs read are, and the image holds them as the disc does, still "
            "scrambled. "
            "Converting the image needs the decryption library (libdvdcss), as the disc does.";
    const QString kept = " What was read is kept in " + image + " and " + mapPath +
                         ": run the same copy again to go on from there.";
    switch (end) {
    case TDiscRescue::TEnd::Done:
        result.Outcome = result.MissingSectors == 0 ? TImageCopyResult::Whole : TImageCopyResult::Incomplete;
        result.Message =
            result.MissingSectors == 0
                ? "Saved " + image + ": the whole disc, " + Megabytes(map.Size()) + "."
                : "Saved " + image + ", but " + SectorsText(result.MissingSectors) + " could not be read (" +
                      Megabytes(result.MissingSectors * kSector) +
                      "): they are zeros in the image and listed in " + mapPath +
                      ". Run the same copy again to retry only them, perhaps after cleaning the disc or in "
                      "another drive.";
        break;
    case TDiscRescue::TEnd::Stopped:
        result.Outcome = TImageCopyResult::Stopped;
        result.Message = "The copy was stopped." + kept;
        break;
    case TDiscRescue::TEnd::SinkFailed:
        result.Outcome = TImageCopyResult::Failed;
        result.Message = files.Error + "." + kept;
        break;
    case TDiscRescue::TEnd::Gone:
        result.Outcome = TImageCopyResult::Failed;
        result.Message = disc + " can no longer be read (" + ErrorText(reader->LastError()) +
                         "): was the drive unplugged, or its tray opened?" + kept;
        break;
    case TDiscRescue::TEnd::TimedOut:
        result.Outcome = TImageCopyResult::Failed;
        // ReadBound is in milliseconds: 60000 shows as "60 s".
        result.Message =
            disc + ": the drive did not answer a read at sector " +
            QString::number(rescue.LastPos() / kSector) + " within " +
            QString::number(FSettings.ReadBound.count() / 1000.0) +
            " s, so the copy was ended there (the drive may need to be taken out and put back)." + kept;
        break;
    case TDiscRescue::TEnd::NothingReads:
        result.Outcome = TImageCopyResult::Failed;
        result.Message =
            "No sector of " + disc + " could be read (" + QString::number(result.FailedReads) +
            " reads failed, spread over the disc): is a disc in the drive, and does the drive read "
            "other discs?";
        // Only an image this run created is removed; a resumed image keeps whatever earlier runs
        // read.
        if (created) { // nothing was read: nothing is left behind
            QFile::remove(image);
            QFile::remove(mapPath);
        } else {
            result.Message += kept;
        }
        break;
    }
    return result;
}

QString ProgressText(const TRescueProgress& p, double bytesPerSecond) {
    // A disc size of 0 shows 100%; 2,190,000,000 bytes passed of 4,380,000,000 gives "50.0%".
    const double percent = p.DiscSize > 0 ? 100.0 * double(p.Passed) / double(p.DiscSize) : 100.0;
    // While a damaged part is being narrowed, its sector is shown in place of the percentage.
    QString text = p.NarrowingAt >= 0
                       ? QStringLiteral("Narrowing the damaged part at sector %1").arg(p.NarrowingAt)
                       : QStringLiteral("%1% of %2").arg(percent, 0, 'f', 1).arg(Megabytes(p.DiscSize));
    text += QStringLiteral(", %1 MB/s").arg(bytesPerSecond / 1e6, 0, 'f', 1);
    // Unreadable bytes round up to sectors, as with MissingSectors.
    const qint64 unreadable = (p.Unreadable + kSector - 1) / kSector;
    text += unreadable == 0 ? QStringLiteral(", no unreadable sectors")
                            : QStringLiteral(", %1 unreadable so far (%2 failed reads)")
                                  .arg(SectorsText(unreadable))
                                  .arg(p.FailedReads);
    return text;
}

double TSpeedMeter::Add(qint64 totalBytes) {
    const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    FSamples.emplace_back(now, totalBytes);
    // Old samples are dropped only while more than two are left and the second-oldest is at least
    // 3 s old, so the window keeps covering at least 3 s once that much time has passed.
    while (FSamples.size() > 2 && now - FSamples[1].first >= 3000)
        FSamples.pop_front();
    const qint64 span = now - FSamples.front().first;
    // The rate is the bytes since the oldest sample over the time since it: a sample of (1000 ms,
    // 0 bytes) and now (4000 ms, 30,000,000 bytes) give 10,000,000 bytes a second. The first call
    // has a span of 0 and gives 0.
    return span > 0 ? double(totalBytes - FSamples.front().second) * 1000.0 / double(span) : 0.0;
}
