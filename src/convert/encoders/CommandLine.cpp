/*
 * Turns a profile's text into arguments and adds a filter to its audio filter chain.
 */
#include "CommandLine.h"

QStringList SplitCommandLine(const QString& text) {
    QStringList args;
    QString current;
    bool inArgument = false, quoted = false;
    // Only a blank splits, and runs of blanks give no empty arguments; a quote in mid-word joins
    // on, so x"y z" gives xy z.
    for (const QChar c : text) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (c == ' ' && !quoted) {
            if (inArgument)
                args << current;
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        args << current;
    return args;
}

QStringList WithAudioFilter(QStringList profile, const QString& filter) {
    // Only the first -af or -filter:a with a value after it gets the filter: volume=2 becomes
    // volume=2,FILTER.
    for (qsizetype i = 0; i + 1 < profile.size(); ++i)
        if (profile[i] == "-af" || profile[i] == "-filter:a") {
            profile[i + 1] += "," + filter;
            return profile;
        }
    return profile << "-af" << filter;
}
