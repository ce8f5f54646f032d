#include "app/updates/UpdateManifest.h"

#include <optional>

#include <QXmlStreamReader>

#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

// The namespace of a package manifest's own elements.
constexpr QStringView kManifestNamespace =
    u"http://schemas.microsoft.com/appx/manifest/foundation/windows10";
// The XML reader compares each attribute of a tag with every other, and looks each name up
// through every namespace declared around it: far more of either than any manifest holds
// would cost more than the rest of the reading.
constexpr int kMostAttributes = 256;
constexpr int kMostNamespaceDeclarations = 256;

bool isXmlBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Whether the text is within what the XML reader reads in time linear in it, judged before
// it reads anything: no tag with more than kMostAttributes attributes (each needs an '='
// outside the quoted values), no more than kMostNamespaceDeclarations xmlns attributes in
// all, and no document type declaration (the installer refuses one; its entities would be
// expanded). Comments, processing instructions and character data are passed over.
bool withinReadingLimits(QStringView text)
{
    int namespaces = 0;
    for (qsizetype i = text.indexOf(u'<'); i >= 0; i = text.indexOf(u'<', i)) {
        const QStringView markup = text.sliced(i);
        QStringView close;
        if (markup.startsWith(u"<!--"))
            close = u"-->";
        else if (markup.startsWith(u"<![CDATA["))
            close = u"]]>";
        else if (markup.startsWith(u"<?"))
            close = u"?>";
        else if (markup.startsWith(u"<!"))
            return false;
        if (!close.isEmpty()) {
            const qsizetype end = text.indexOf(close, i + 2);
            if (end < 0)
                return true; // unclosed: the reader refuses it
            i = end + close.size();
            continue;
        }
        int attributes = 0;
        QChar quote;
        qsizetype at = i + 1;
        for (; at < text.size(); ++at) {
            const QChar c = text[at];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                break;
            } else if (c == u'=') {
                if (++attributes > kMostAttributes)
                    return false;
            } else if (c == u'x' && isXmlBlank(text[at - 1]) &&
                       text.sliced(at).startsWith(u"xmlns")) {
                if (++namespaces > kMostNamespaceDeclarations)
                    return false;
            }
        }
        i = at;
    }
    return true;
}

// The value of the attribute named exactly `name` (no prefix) as written in `tag`, the text
// of a start tag the reader has found well formed; none when the tag has no such attribute.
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
        if (attribute == name)
            return tag.sliced(valueFrom, valueTo - valueFrom);
        i = valueTo + 1;
    }
    return std::nullopt;
}

// The Publisher attribute of the start tag the reader has just read, as written in `text`.
std::optional<QString> writtenPublisher(const QString& text, const QXmlStreamReader& reader)
{
    if (!reader.attributes().hasAttribute(QString(), u"Publisher"_s))
        return std::nullopt;
    // The reader decodes character references; the publisher is compared as written, so
    // it is read from the tag's own text: the reader stands just after the tag, and no
    // '<' but the first is inside a start tag.
    const auto tagTo = qsizetype(reader.characterOffset());
    const qsizetype tagFrom = tagTo > 0 ? text.lastIndexOf(u'<', tagTo - 1) : -1;
    if (tagFrom < 0 || text[tagTo - 1] != u'>')
        return std::nullopt;
    const QStringView tag = QStringView(text).sliced(tagFrom, tagTo - tagFrom);
    if (!tag.sliced(1).startsWith(reader.qualifiedName()))
        return std::nullopt;
    const std::optional<QStringView> publisher = rawAttribute(tag, u"Publisher");
    if (!publisher)
        return std::nullopt;
    return publisher->toString();
}

} // namespace

QString UpdateManifest::publisherOf(const QString& manifest)
{
    const auto refusal = [] {
        return InvalidOperationException(u"The update package declares no publisher."_s);
    };
    QString text = manifest;
    if (text.startsWith(QChar::ByteOrderMark))
        text.remove(0, 1);
    if (text.size() > UpdateManifest::kLargestManifest || !withinReadingLimits(text))
        throw refusal();
    QXmlStreamReader reader(text);
    int depth = 0;
    int identities = 0;
    std::optional<QString> publisher;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD)
            throw refusal();
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const bool ours = reader.namespaceUri() == kManifestNamespace;
        if (depth == 1 && !(ours && reader.name() == u"Package"))
            throw refusal();
        if (depth != 2 || !ours || reader.name() != u"Identity")
            continue;
        if (++identities > 1)
            throw refusal();
        publisher = writtenPublisher(text, reader);
    }
    // Only a document read to its end without an error is the one the installer reads.
    if (reader.hasError() || !publisher || publisher->isEmpty())
        throw refusal();
    return *publisher;
}

} // namespace vexlane
