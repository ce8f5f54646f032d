#include "net/RawSecrets.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

// The member names whose values are secret, compared ignoring case.
constexpr QStringView kSecretKeys =
    u"apiKey|api_key|appKey|secret|client_secret|passphrase|accessToken|refreshToken|"
    u"sessionToken|privateKey|private_key|token|session|password|owner|authorization";

// Three spellings, numbered alike. Group 1: everything up to and including the value's
// opening quote (or the '='); group 2: the key; group 3: the value; group 4: the closing
// quote, absent when the text was cut inside the value.
//  - A JSON member: escapes in the value count as one unit, so \" stays inside.
//  - A member of JSON text held inside a JSON string ({\"password\":\"…\"}, or with the
//    quotes written \u0022): a quote of the inner text is \" or \u0022, and an escape of
//    the inner text starts with \\, so \\\" or \\u0022 is a quote inside the value.
//  - A form field (password=…&), at the start of the text or after &, ?, ;, a blank or a
//    quote: the value runs to the next &, blank or quote, an escaped quote (\" or \u0022)
//    included, so a form field in text held inside a string never swallows the members
//    after it.
const QRegularExpression& secretField()
{
    static const QRegularExpression re = [] {
        const QString key = u'(' + kSecretKeys.toString() + u')';
        // The quote of JSON text held inside a string, and the blanks around its colon
        // (white space of the inner text may be escaped in turn).
        const QString quote = uR"RX(\\(?:"|u0022))RX"_s;
        const QString blanks = uR"RX((?:\s|\\[nrt])*)RX"_s;
        // Its value: plain characters, an escape of the inner text (\\ and the unit after
        // it), or an escape of the outer string that is not a quote.
        const QString innerValue =
            uR"RX((?:[^"\\]++|\\\\(?:\\\\|\\"|\\u[0-9a-f]{4}|\\[^"\\u]|[^"\\]))RX"
            uR"RX(|\\u(?!0022)[0-9a-f]{4}|\\[^"\\u])*+)RX"_s;
        QString pattern = u"(?|"_s;
        // A JSON member.
        pattern += u"(\"" + key + uR"RX("\s*:\s*"))RX"_s;
        pattern += uR"RX(((?:[^"\\]++|\\.)*+\\?)("?))RX"_s;
        // A member of JSON text inside a string; a cut escape at the very end is value too.
        pattern += u"|(" + quote + key + quote + blanks + u':' + blanks + quote + u')';
        pattern += u'(' + innerValue + u"(?:(?!" + quote + uR"RX()\\[\\u0-9a-f]{0,6}\z)?))RX";
        pattern += u"((?:" + quote + u")?)";
        // A form field.
        pattern +=
            uR"RX(|((?<![^&?;\s"]))RX"_s + key + uR"RX(=)((?:[^&\s"\\]++|\\(?!"|u0022))*+)())RX"_s;
        pattern += u')';
        return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::UseUnicodePropertiesOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    }();
    return re;
}

template <typename Replace> QString replaceSecrets(const QString& text, Replace&& replace)
{
    if (text.isEmpty())
        return QString();
    QRegularExpressionMatchIterator it = secretField().globalMatch(text);
    if (!it.hasNext())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(done, m.capturedStart(0) - done);
        replace(out, m);
        done = m.capturedEnd(0);
    }
    out += QStringView(text).mid(done);
    return out;
}

} // namespace

QString RawSecrets::mask(const QString& text)
{
    return replaceSecrets(text, [](QString& out, const QRegularExpressionMatch& m) {
        const QStringView opening = m.capturedView(1);
        if (opening.endsWith(u'=')) {
            out += opening;
            out += QStringLiteral("***");
            return;
        }
        // The quote as the key had it: plain, \" or \u0022.
        const QStringView quote = opening.startsWith(u"\\u")  ? QStringView(u"\\u0022")
                                  : opening.startsWith(u'\\') ? QStringView(u"\\\"")
                                                              : QStringView(u"\"");
        out += quote;
        out += m.capturedView(2);
        out += quote;
        out += u':';
        out += quote;
        out += QStringLiteral("***");
        out += quote;
    });
}

QString RawSecrets::maskFrame(const QString& text)
{
    return replaceSecrets(text, [](QString& out, const QRegularExpressionMatch& m) {
        out += m.capturedView(1);
        out += QStringLiteral("***");
        out += m.capturedView(4);
    });
}

} // namespace vexlane
