#include "app/updates/SignerName.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QList>
#include <QString>

namespace vexlane {

namespace {

using Pair = std::pair<QString, QString>;

/// One attribute=value part: the name upper-cased, the value unquoted and unescaped, blanks
/// around both dropped; none when there is no name.
std::optional<Pair> pairOf(QStringView part)
{
    const qsizetype equals = part.indexOf(u'=');
    if (equals <= 0)
        return std::nullopt;
    const QString name = part.left(equals).trimmed().toString().toUpper();
    if (name.isEmpty())
        return std::nullopt;
    const QStringView raw = part.mid(equals + 1).trimmed();
    QString value;
    value.reserve(raw.size());
    if (raw.size() >= 2 && raw.startsWith(u'"') && raw.endsWith(u'"')) {
        const QStringView inner = raw.sliced(1, raw.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            value += inner[i];
            if (inner[i] == u'"' && i + 1 < inner.size() && inner[i + 1] == u'"')
                ++i; // a doubled quote stands for one
        }
    } else {
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] == u'\\' && i + 1 < raw.size())
                ++i;
            value += raw[i];
        }
    }
    return Pair{name, value};
}

/// The pairs of `text`, sorted; none when a part is not a pair or there is no part.
std::optional<QList<Pair>> pairsOf(QStringView text)
{
    QList<Pair> pairs;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        if (!end) {
            const QChar c = text[i];
            if (c == u'\\' && !quoted && i + 1 < text.size()) {
                ++i; // the escaped character is part of the value
                continue;
            }
            if (c == u'"')
                quoted = !quoted;
            if (quoted || (c != u',' && c != u';' && c != u'+'))
                continue;
        }
        const std::optional<Pair> pair = pairOf(text.sliced(start, i - start));
        if (!pair)
            return std::nullopt;
        pairs.append(*pair);
        start = i + 1;
    }
    if (quoted || pairs.isEmpty())
        return std::nullopt;
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

} // namespace

bool SignerName::same(QStringView a, QStringView b)
{
    const std::optional<QList<Pair>> left = pairsOf(a);
    const std::optional<QList<Pair>> right = pairsOf(b);
    return left && right && *left == *right;
}

} // namespace vexlane
