#include "FilterGraphWords.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

// Filters that work only on the frames they are given: none of their options names a file, a device, a
// plugin or an address (checked against every option FFmpeg 5.1 lists for each). Left out on purpose,
// among others: movie and amovie (they open a file as a source), metadata/ametadata, psnr, ssim and
// vmafmotion (file=, stats_file=), sendcmd/asendcmd (f=), drawtext (textfile=, fontfile=), subtitles and
// ass (filename=), lut1d/lut3d (file=), curves and selectivecolor (psfile=, plot=), deshake (filename=),
// vidstabdetect/vidstabtransform (result=, input=), signature (filename=), firequalizer (dumpfile=),
// paletteuse (debug_kdtree=), removelogo, cover_rect, find_rect, fieldhint, nnedi, sofalizer, arnndn, the
// dnn filters and sr (model files), ladspa, lv2 and frei0r (plugins), zmq/azmq (a network port) and the
// OpenCL programs (kernel source files).
const QSet<QString>& AllowedFilters() {
    static const QSet<QString> allowed{
        // pictures
        "scale", "crop", "pad", "yadif", "bwdif", "w3fdif", "kerndeint", "estdif", "fps", "framerate",
        "decimate", "fieldmatch", "pullup", "detelecine", "telecine", "setsar", "setdar", "setpts", "format",
        "hflip", "vflip", "transpose", "rotate", "eq", "hue", "colorbalance", "colorlevels",
        "colorchannelmixer", "colorspace", "colormatrix", "zscale", "hqdn3d", "nlmeans", "atadenoise",
        "removegrain", "unsharp", "smartblur", "gblur", "boxblur", "deband", "deblock", "dejudder",
        "deflicker", "fade", "trim", "null", "copy", "setfield", "fieldorder", "idet", "il", "interlace",
        "tinterlace", "separatefields", "weave", "doubleweave", "mpdecimate", "select", "pp", "pp7", "spp",
        "fspp", "owdenoise", "dctdnoiz", "vaguedenoiser", "normalize", "histeq", "lutyuv", "lutrgb", "lut",
        "negate", "drawbox", "drawgrid", "cropdetect", "tpad", "reverse", "minterpolate", "tblend", "split",
        "scale2ref", "chromakey", "noise", "vibrance", "cas", "limiter", "bbox", "blackdetect",
        "freezedetect", "scdet", "showinfo", "signalstats", "fillborders", "mestimate", "edgedetect",
        "median", "tmix", "shuffleframes", "setrange",
        // sound
        "volume", "aresample", "atempo", "afade", "atrim", "asetpts", "aformat", "pan", "channelmap",
        "amerge", "amix", "loudnorm", "dynaudnorm", "acompressor", "alimiter", "compand", "highpass",
        "lowpass", "bandpass", "bandreject", "equalizer", "bass", "treble", "highshelf", "lowshelf",
        "allpass", "anull", "acopy", "aecho", "apad", "silenceremove", "silencedetect", "asetrate", "earwax",
        "extrastereo", "stereotools", "surround", "crystalizer", "adelay", "chorus", "flanger", "aphaser",
        "volumedetect", "astats", "ebur128", "speechnorm", "anlmdn", "afftdn", "adeclick", "adeclip",
        "asoftclip", "agate", "asplit", "areverse", "acrossfade", "asetnsamples", "aeval"};
    return allowed;
}

} // namespace

bool TakesFilterGraph(const QString& bareSwitch) {
    static const QStringList graphs{"-vf", "-af", "-filter", "-filter_complex", "-lavfi"};
    return graphs.contains(bareSwitch);
}

QString FilterGraphProblem(const QString& graph) {
    for (const QChar c : graph)
        if (c == '\'' || c == '"' || c == '\\')
            return "quotes or escapes a filter's text, which a profile may not (FFmpeg would read the "
                   "filters "
                   "otherwise than they are checked)";
    static const QRegularExpression separators("[,;]");
    static const QRegularExpression labels("^(\\[[^\\[\\]]*\\])+|(\\[[^\\[\\]]*\\])+$");
    for (const QString& part : graph.split(separators)) {
        QString name = part.section('=', 0, 0);
        name.remove(labels);
        name = name.section('@', 0, 0); // "volume@loud": a filter's instance name
        if (name.isEmpty())
            return "has an empty filter in \"" + graph + "\"";
        if (!AllowedFilters().contains(name))
            return "uses the filter \"" + name +
                   "\", which is not one a profile may use: only filters that open no file, device or plugin "
                   "are taken";
    }
    return {};
}
