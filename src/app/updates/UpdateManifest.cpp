#include "app/updates/UpdateManifest.h"

#include <optional>

#include <QXmlStreamReader>

#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

bool isXmlBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The value of the attribute named `name` (ignoring case, no prefix) as written in `tag`, the
// text of a start tag the reader has found well formed; none when the tag has no such
// attribute.
std::optional<QStringView> rawAttribute(QStringView tag, QStringView name)
{
    qsizetype i = 1; // after '<'
    while (i < tag.size() && !isXmlBlank(tag[i]) && tag[i] != u'/' && tag[i] != u'>')
        ++i;
    while (i < tag.size()) {
        while (i < tag.size() && isXmlBlank(tag[i]))
            ++i;
        const qsizetype nameFrom = i;
        while (i < tag.size() && !isXmlBlank(tag[i]) && tag[i] != u'=' && tag[i] != u'/' &&
               tag[i] != u'>')
            ++i;
        const QStringView attribute = tag.sliced(nameFrom, i - nameFrom);
        while (i < tag.size() && isXmlBlank(tag[i]))
            ++i;
        if (attribute.isEmpty() || i >= tag.size() || tag[i] != u'=')
            return std::nullopt; // the end of the tag
        ++i;
        while (i < tag.size() && isXmlBlank(tag[i]))
            ++i;
        if (i >= tag.size())
            return std::nullopt;
        const QChar quote = tag[i];
        const qsizetype valueFrom = i + 1;
        const qsizetype valueTo = tag.indexOf(quote, valueFrom);
        if (valueTo < 0)
            return std::nullopt;
        if (attribute.compare(name, Qt::CaseInsensitive) == 0)
            return tag.sliced(valueFrom, valueTo - valueFrom);
        i = valueTo + 1;
    }
    return std::nullopt;
}

} // namespace

QString UpdateManifest::publisherOf(const QString& manifest)
{
    QString text = manifest;
    if (text.startsWith(QChar::ByteOrderMark))
        text.remove(0, 1);
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement ||
            reader.qualifiedName().compare(u"Identity"_s, Qt::CaseInsensitive) != 0)
            continue;
        // The reader decodes character references; the publisher is compared as written, so
        // it is read from the tag's own text: the reader stands just after the tag, and no
        // '<' but the first is inside a start tag.
        const auto tagTo = qsizetype(reader.characterOffset());
        const qsizetype tagFrom = tagTo > 0 ? text.lastIndexOf(u'<', tagTo - 1) : -1;
        if (tagFrom < 0 || text[tagTo - 1] != u'>')
            break;
        const QStringView tag = QStringView(text).sliced(tagFrom, tagTo - tagFrom);
        if (!tag.sliced(1).startsWith(reader.qualifiedName()))
            break;
        const std::optional<QStringView> publisher = rawAttribute(tag, u"Publisher");
        if (publisher && !publisher->isEmpty())
            return publisher->toString();
        break;
    }
    throw InvalidOperationException(u"The update package declares no publisher."_s);
}

} // namespace vexlane
