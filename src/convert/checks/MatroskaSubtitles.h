#pragma once

#include <QByteArray>
#include <QString>

// A Matroska output's DVD subtitle tracks are named with a mark as FFmpeg writes them: the disc's stream
// and, for a copied track, the codec data it needs and FFmpeg cannot give it (a copy from a program stream
// carries no frame size and no colours). Once the file is written the marks are turned into what they
// stand for, in place; nothing in the file moves.

// The track name that marks a subtitle track of stream streamId (0x20..0x3f); codecData: the codec data a
// copied track is to be given, empty for a track that has its own.
QString SubtitleTrackMark(int streamId, const QByteArray& codecData);

// The codec data of a DVD subtitle track: its frame ("720x576") and colours (FFmpeg's "rrggbb,..." list;
// empty: none given), as a VobSub index writes them.
QByteArray VobSubCodecData(const QString& frameSize, const QString& palette);

// Mends the marked tracks of the Matroska file at path. The empty sub-pictures the stream opened with to
// announce its tracks (blankUnit) are taken out of the first cluster. A track with no other sub-picture (its
// length, which FFmpeg's tags give, ends by them) is taken out with its tags; a copied track gets the codec
// data of its mark; every mark is taken away. False, with error set, when the file cannot be read or written
// or a mark cannot be mended; a file without marks is left as it is.
bool MendMatroskaSubtitles(const QString& path, const QByteArray& blankUnit, QString& error);
