#include "net/RawSecrets.h"

#include <QRegularExpression>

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
//  - A member of JSON text held inside a JSON string ({\"password\":\"…\"}): its quotes
//    are \" and its own escapes are doubled (\\\" is a quote inside the value).
//  - A form field (password=…&), at the start of the text or after &, ?, ;, a blank or a
//    quote: the value runs to the next &, blank or quote.
const QRegularExpression& secretField()
{
    static const QRegularExpression re = [] {
        QString pattern;
        pattern += QStringView(uR"RX((?|("()RX");
        pattern += kSecretKeys;
        pattern += QStringView(uR"RX()"\s*:\s*")((?:[^"\\]++|\\.)*+\\?)("?))RX");
        pattern += QStringView(uR"RX(|(\\"()RX");
        pattern += kSecretKeys;
        pattern += QStringView(uR"RX()\\"\s*:\s*\\"))RX");
        pattern +=
            QStringView(uR"RX(((?:[^"\\]++|\\[^"\\]|\\\\(?:[^"\\]|\\.))*+(?:\\{1,3}\z)?))RX");
        pattern += QStringView(uR"RX(((?:\\")?))RX");
        pattern += QStringView(uR"RX(|((?<![^&?;\s"])()RX");
        pattern += kSecretKeys;
        pattern += QStringView(uR"RX()=)([^&\s"]*+)()))RX");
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
        const QStringView quote =
            opening.startsWith(u'\\') ? QStringView(u"\\\"") : QStringView(u"\"");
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
