#include "ProfileWords.h"

#include "FilterGraphWords.h"
#include "ProfileModel.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The encoders split the profile's text at blanks, and a double quote joins or empties words.
bool OneWord(const QString& text) {
    return !text.isEmpty() && !text.contains(' ') && !text.contains('"');
}

// The switch without its stream specifier ("-dump_attachment:t" is "-dump_attachment").
QString BareSwitch(const QString& cmd) {
    return cmd.section(':', 0, 0).toLower();
}

// Switches that write over a file (against our -n), write or read a file named by their value or in the
// current folder, open another input, or pick an output format that writes more files than the one it is
// given. FFmpeg's own, its encoders' and muxers' options that name files, and MEncoder's (a profile's
// rows reach stage one too).
bool NamesAFile(const QString& bare) {
    static const QStringList switches{
        // FFmpeg
        "-y", "-i", "-f", "-pass", "-passlogfile", "-vstats", "-vstats_file", "-report", "-progress",
        "-sdp_file", "-dump_attachment", "-attach", "-filter_script", "-filter_complex_script", "-pre",
        "-fpre", "-vpre", "-apre", "-spre", "-stats_enc_pre", "-stats_enc_post", "-stats_mux_pre",
        "-print_graphs_file", "-stats_file", "-header", "-master_pl_name", "-init_seg_name",
        "-media_seg_name", "-single_file_name", "-key_file", "-cert_file", "-ca_file", "-cafile",
        "-private_key", "-graph_file", "-dumpgraph", "-ifo_palette", "-sub_name", "-assetmaps",
        // MEncoder
        "-o", "-of", "-dumpfile", "-dumpstream", "-dumpaudio", "-dumpvideo", "-dumpsub", "-dumpmpsub",
        "-dumpsrtsub", "-dumpjacosub", "-dumpsami", "-dumpmicrodvdsub", "-vobsubout", "-edlout", "-edl",
        "-lavcopts", "-xvidencopts", "-x264encopts", "-lameopts", "-lavfopts", "-vo", "-ao", "-aofile",
        "-audiofile", "-sub", "-vobsub", "-ifo", "-include", "-input", "-dvd-device", "-vf-add", "-vf-pre",
        "-af-add", "-af-pre", "-capture"};
    // The playlist and segment muxers' options all name their files.
    return switches.contains(bare) || bare.startsWith("-hls_") || bare.startsWith("-segment_") ||
           bare.startsWith("-dash_");
}

// FFmpeg's switches that take no value (and for each such "-x" also "-nox"): whatever word follows one
// is another output file to FFmpeg.
bool TakesNoValue(const QString& bare) {
    static const QStringList flags{"-y",
                                   "-n",
                                   "-stats",
                                   "-benchmark",
                                   "-benchmark_all",
                                   "-stdin",
                                   "-dump",
                                   "-hex",
                                   "-copyts",
                                   "-start_at_zero",
                                   "-xerror",
                                   "-debug_ts",
                                   "-psnr",
                                   "-vstats",
                                   "-qphist",
                                   "-accurate_seek",
                                   "-re",
                                   "-shortest",
                                   "-bitexact",
                                   "-copyinkf",
                                   "-find_stream_info",
                                   "-autorotate",
                                   "-autoscale",
                                   "-vn",
                                   "-an",
                                   "-sn",
                                   "-dn",
                                   "-fix_sub_duration",
                                   "-fix_sub_duration_heartbeat",
                                   "-auto_conversion_filters",
                                   "-force_fps",
                                   "-ignore_unknown",
                                   "-copy_unknown",
                                   "-recast_media",
                                   "-hide_banner",
                                   "-report",
                                   "-intra",
                                   "-sameq",
                                   "-deinterlace",
                                   "-print_graphs",
                                   "-L",
                                   "-h",
                                   "-?",
                                   "-help",
                                   "--help",
                                   "-version",
                                   "-buildconf",
                                   "-formats",
                                   "-muxers",
                                   "-demuxers",
                                   "-devices",
                                   "-codecs",
                                   "-decoders",
                                   "-encoders",
                                   "-bsfs",
                                   "-protocols",
                                   "-filters",
                                   "-pix_fmts",
                                   "-layouts",
                                   "-sample_fmts",
                                   "-dispositions",
                                   "-colors",
                                   "-hwaccels",
                                   "-sources",
                                   "-sinks"};
    return flags.contains(bare, Qt::CaseInsensitive) ||
           (bare.startsWith("-no") && flags.contains("-" + bare.mid(3), Qt::CaseInsensitive));
}

// Options of an encoder's own option list ("-x264-params key=value:key=value") that name a file to read or
// write: statistics of passes, dumps, logs, zone, quantiser, film-grain and analysis files.
QString ParamsKeyProblem(const QString& bare, const QString& value) {
    if (!bare.endsWith("-params") && !bare.endsWith("opts"))
        return {};
    static const QStringList fileKeys{"file",     "stat", "pass",         "dump",   "csv",   "recon",
                                      "analysis", "rpu",  "scaling-list", "dhdr10", "table", "path"};
    for (const QString& item : value.split(QRegularExpression("[:,]"), Qt::SkipEmptyParts)) {
        const QString key = item.section('=', 0, 0).toLower();
        for (const QString& word : fileKeys)
            if (key.contains(word))
                return "gives the encoder's option \"" + key + "\", which names a file it reads or writes";
    }
    return {};
}

// Why a value is a file's name to an encoder: a path (a "/" other than in a fraction such as 24000/1001), a
// protocol's address, or a name with a file's extension; a value ending with a comma is the end of a list
// of them.
QString NameProblem(const QString& value) {
    static const QRegularExpression fraction("^\\d+(\\.\\d+)?/\\d+(\\.\\d+)?$");
    static const QRegularExpression protocol(
        "^(async|bluray|cache|concat|concatf|crypto|data|fd|ffrtmphttp|file|ftp|gophers?|hls|https?|"
        "httpproxy|"
        "icecast|ipfs|ipns|md5|mmsh|mmst|pipe|prompeg|rist|rtmp[est]*|rtp|sctp|sftp|srt|srtp|subfile|tcp|tee|"
        "tls|udp|udplite|unix|amqp|zmq):",
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fileName("^[^=:]*\\.[A-Za-z][A-Za-z0-9]*$");
    if (value.contains('/') && !fraction.match(value).hasMatch())
        return "names a path";
    if (protocol.match(value).hasMatch())
        return "names an address the encoder would open";
    if (value.endsWith(','))
        return "ends with a comma";
    if (fileName.match(value).hasMatch())
        return "is a file's name";
    return {};
}

// The rows stage one takes its settings from go into MEncoder's own option text: only plain numbers may.
// (The size, "-s", is checked as a size when a run starts, before any encoder.)
QString StageOneValueProblem(const QString& cmd, const QString& value) {
    static const QRegularExpression number("^\\d+$"), aspect("^\\d+(\\.\\d+)?(:\\d+(\\.\\d+)?)?$");
    if ((cmd == "-b" || cmd == "-ar") && !number.match(value).hasMatch())
        return "gives \"" + value + "\" to \"" + cmd +
               "\": both encoders take it, and it must be a whole number (in bit/s or Hz)";
    if (cmd == "-aspect" && !aspect.match(value).hasMatch())
        return "gives \"" + value + "\" to \"-aspect\": it must be a ratio such as 16:9 or 1.7778";
    return {};
}

} // namespace

bool IsPlainExtension(const QString& type) {
    if (type.isEmpty())
        return false;
    for (const QChar c : type)
        if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9'))
            return false;
    static const QStringList manyFiles{"m3u8", "mpd", "ism"};
    return !manyFiles.contains(type, Qt::CaseInsensitive);
}

QString ParamWordsProblem(const TProfileParam& param, const QString& rowText) {
    const QString value = CurrentValue(param, rowText);
    if (param.cmd.isEmpty() || value.isEmpty()) // the builders pass nothing for it
        return {};
    if (!OneWord(param.cmd) || !param.cmd.startsWith('-') || param.cmd == "-")
        return "has the switch \"" + param.cmd + "\": a switch is one word that begins with \"-\"";
    const QString bare = BareSwitch(param.cmd);
    if (NamesAFile(bare))
        return "has the switch \"" + param.cmd +
               "\", which would make the encoder write a file of its own, or read one (the format follows "
               "the profile's Type)";
    // "\" gives the switch alone: one that takes a value would take the next switch for it, and the word
    // after that for another output file. A switch that takes none would take a value for one.
    if (value == "\\")
        return TakesNoValue(bare) ? QString()
                                  : "gives no value (\"\\\") to the switch \"" + param.cmd +
                                        "\", which takes one (only switches such as -vn, -an, -sn, "
                                        "-shortest stand alone)";
    if (TakesNoValue(bare))
        return "gives \"" + value + "\" to the switch \"" + param.cmd +
               "\", which takes no value: FFmpeg would write another output file of that name (\"\\\" gives "
               "the switch alone)";
    if (!OneWord(value))
        return "gives \"" + value +
               "\": a value is one word, without blanks or double quotes (the encoder would take the rest "
               "for another file)";
    if (const QString why = StageOneValueProblem(param.cmd, value); !why.isEmpty())
        return why;
    if (TakesFilterGraph(bare)) {
        if (bare == "-vf" && value == "auto") // the program's own choice of deinterlacing
            return {};
        const QString why = FilterGraphProblem(value);
        return why.isEmpty() ? QString() : "gives \"" + value + "\", which " + why;
    }
    if (const QString why = NameProblem(value); !why.isEmpty())
        return "gives \"" + value + "\", which " + why +
               ": an encoder would take it for a file to read or write";
    if (const QString why = ParamsKeyProblem(bare, value); !why.isEmpty())
        return why;
    return {};
}
