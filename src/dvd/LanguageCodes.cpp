/*
 * Turns the two-letter language codes a disc carries into ISO 639-2 codes. A binary search over a
 * constant table sorted by the two-letter code gives the bibliographic three-letter form. A fixed
 * map then turns the bibliographic forms that differ into terminology forms. Both functions trim
 * and lower-case their input first and keep no state beyond constant tables, so they can be called
 * in any order.
 */
#include "LanguageCodes.h"

#include <QHash>

#include <algorithm>
#include <iterator>

namespace {

// One row of the table; both members point at string literals, so rows are compared as C strings
// against a QByteArray key.
struct TCodePair {
    const char* Two;
    const char* Three;
};

// Every two-letter code with its bibliographic three-letter one, and the older codes some discs still
// carry (in, iw, ji, jw, mo). Sorted by the two-letter code.
// clang-format off
constexpr TCodePair kCodes[] = {
    {"aa", "aar"}, {"ab", "abk"}, {"ae", "ave"}, {"af", "afr"}, {"ak", "aka"}, {"am", "amh"}, {"an", "arg"},
    {"ar", "ara"}, {"as", "asm"}, {"av", "ava"}, {"ay", "aym"}, {"az", "aze"}, {"ba", "bak"}, {"be", "bel"},
    {"bg", "bul"}, {"bh", "bih"}, {"bi", "bis"}, {"bm", "bam"}, {"bn", "ben"}, {"bo", "tib"}, {"br", "bre"},
    {"bs", "bos"}, {"ca", "cat"}, {"ce", "che"}, {"ch", "cha"}, {"co", "cos"}, {"cr", "cre"}, {"cs", "cze"},
    {"cu", "chu"}, {"cv", "chv"}, {"cy", "wel"}, {"da", "dan"}, {"de", "ger"}, {"dv", "div"}, {"dz", "dzo"},
    {"ee", "ewe"}, {"el", "gre"}, {"en", "eng"}, {"eo", "epo"}, {"es", "spa"}, {"et", "est"}, {"eu", "baq"},
    {"fa", "per"}, {"ff", "ful"}, {"fi", "fin"}, {"fj", "fij"}, {"fo", "fao"}, {"fr", "fre"}, {"fy", "fry"},
    {"ga", "gle"}, {"gd", "gla"}, {"gl", "glg"}, {"gn", "grn"}, {"gu", "guj"}, {"gv", "glv"}, {"ha", "hau"},
    {"he", "heb"}, {"hi", "hin"}, {"ho", "hmo"}, {"hr", "hrv"}, {"ht", "hat"}, {"hu", "hun"}, {"hy", "arm"},
    {"hz", "her"}, {"ia", "ina"}, {"id", "ind"}, {"ie", "ile"}, {"ig", "ibo"}, {"ii", "iii"}, {"ik", "ipk"},
    {"in", "ind"}, {"io", "ido"}, {"is", "ice"}, {"it", "ita"}, {"iu", "iku"}, {"iw", "heb"}, {"ja", "jpn"},
    {"ji", "yid"}, {"jv", "jav"}, {"jw", "jav"}, {"ka", "geo"}, {"kg", "kon"}, {"ki", "kik"}, {"kj", "kua"},
    {"kk", "kaz"}, {"kl", "kal"}, {"km", "khm"}, {"kn", "kan"}, {"ko", "kor"}, {"kr", "kau"}, {"ks", "kas"},
    {"ku", "kur"}, {"kv", "kom"}, {"kw", "cor"}, {"ky", "kir"}, {"la", "lat"}, {"lb", "ltz"}, {"lg", "lug"},
    {"li", "lim"}, {"ln", "lin"}, {"lo", "lao"}, {"lt", "lit"}, {"lu", "lub"}, {"lv", "lav"}, {"mg", "mlg"},
    {"mh", "mah"}, {"mi", "mao"}, {"mk", "mac"}, {"ml", "mal"}, {"mn", "mon"}, {"mo", "rum"}, {"mr", "mar"},
    {"ms", "may"}, {"mt", "mlt"}, {"my", "bur"}, {"na", "nau"}, {"nb", "nob"}, {"nd", "nde"}, {"ne", "nep"},
    {"ng", "ndo"}, {"nl", "dut"}, {"nn", "nno"}, {"no", "nor"}, {"nr", "nbl"}, {"nv", "nav"}, {"ny", "nya"},
    {"oc", "oci"}, {"oj", "oji"}, {"om", "orm"}, {"or", "ori"}, {"os", "oss"}, {"pa", "pan"}, {"pi", "pli"},
    {"pl", "pol"}, {"ps", "pus"}, {"pt", "por"}, {"qu", "que"}, {"rm", "roh"}, {"rn", "run"}, {"ro", "rum"},
    {"ru", "rus"}, {"rw", "kin"}, {"sa", "san"}, {"sc", "srd"}, {"sd", "snd"}, {"se", "sme"}, {"sg", "sag"},
    {"si", "sin"}, {"sk", "slo"}, {"sl", "slv"}, {"sm", "smo"}, {"sn", "sna"}, {"so", "som"}, {"sq", "alb"},
    {"sr", "srp"}, {"ss", "ssw"}, {"st", "sot"}, {"su", "sun"}, {"sv", "swe"}, {"sw", "swa"}, {"ta", "tam"},
    {"te", "tel"}, {"tg", "tgk"}, {"th", "tha"}, {"ti", "tir"}, {"tk", "tuk"}, {"tl", "tgl"}, {"tn", "tsn"},
    {"to", "ton"}, {"tr", "tur"}, {"ts", "tso"}, {"tt", "tat"}, {"tw", "twi"}, {"ty", "tah"}, {"ug", "uig"},
    {"uk", "ukr"}, {"ur", "urd"}, {"uz", "uzb"}, {"ve", "ven"}, {"vi", "vie"}, {"vo", "vol"}, {"wa", "wln"},
    {"wo", "wol"}, {"xh", "xho"}, {"yi", "yid"}, {"yo", "yor"}, {"za", "zha"}, {"zh", "chi"}, {"zu", "zul"},
};
// clang-format on

} // namespace

// Looks the code up by binary search. lower_bound stops at the first row whose code is not below
// the key, and only an exact match counts. Example: " DE " becomes "de", the search lands on
// {"de", "ger"}, and "ger" is returned. "xx" lands on {"yi", "yid"}, does not match, and gives
// "und", as does an empty key, which lands on the first row.
QString ThreeLetterLanguage(const QString& twoLetter) {
    const QByteArray key = twoLetter.trimmed().toLower().toLatin1();
    // The comparator places a row before the key while the key is greater than it, which holds
    // only while kCodes stays sorted by Two; an entry out of order could make a listed code give
    // "und".
    const auto found =
        std::lower_bound(std::begin(kCodes), std::end(kCodes), key,
                         [](const TCodePair& pair, const QByteArray& k) { return k > pair.Two; });
    // lower_bound gives only where the key would go, so near misses must be rejected here: "e"
    // lands on {"ee", "ewe"} and is not equal to it.
    if (found != std::end(kCodes) && key == found->Two)
        return QString::fromLatin1(found->Three);
    return QStringLiteral("und");
}

// Only the twenty bibliographic codes that differ are listed. value(code, code) gives back the
// normalised input for any other code, so "  ENG " gives "eng" and an empty input gives an empty
// text.
QString TerminologyLanguage(const QString& iso6392) {
    // Built once, on the first call; C++ makes that initialisation of a local static thread-safe.
    static const QHash<QString, QString> terms{
        {"alb", "sqi"}, {"arm", "hye"}, {"baq", "eus"}, {"bur", "mya"}, {"chi", "zho"}, {"cze", "ces"},
        {"dut", "nld"}, {"fre", "fra"}, {"geo", "kat"}, {"ger", "deu"}, {"gre", "ell"}, {"ice", "isl"},
        {"mac", "mkd"}, {"mao", "mri"}, {"may", "msa"}, {"per", "fas"}, {"rum", "ron"}, {"slo", "slk"},
        {"tib", "bod"}, {"wel", "cym"},
    };
    const QString code = iso6392.trimmed().toLower();
    return terms.value(code, code);
}
