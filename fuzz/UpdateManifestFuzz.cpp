// Arbitrary bytes as the update package's AppxManifest.xml, decoded as the package check
// decodes it. The manifest reader refuses them (InvalidOperationException) or names a
// publisher as the installer reads it: the document is well-formed XML as a whole, its root
// is Package in the manifest namespace, and the answer, as written in the file, is the
// Publisher attribute (no prefix) of an Identity child of that root in the same namespace.

#include <optional>

#include <QStringDecoder>
#include <QStringList>
#include <QXmlStreamReader>

#include "FuzzSupport.h"
#include "app/updates/UpdateManifest.h"

using namespace vexlane;
using namespace Qt::StringLiterals;

namespace {

constexpr QStringView kNamespace =
    u"http://schemas.microsoft.com/appx/manifest/foundation/windows10";

/// The value of an attribute written as `raw` between its quotes, its references decoded;
/// none when no attribute can be written so.
std::optional<QString> decoded(const QString& raw)
{
    const QChar quote = raw.contains(u'"') ? u'\'' : u'"';
    QXmlStreamReader reader(u"<a b="_s + quote + raw + quote + u"/>"_s);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.attributes().value(u"b"_s).toString();
    return std::nullopt;
}

/// The Publisher values of the root's Identity children in a well-formed document whose root
/// is Package, both in the manifest namespace; none when the document is not such a one.
std::optional<QStringList> identityPublishers(const QString& text)
{
    QXmlStreamReader reader(text);
    QStringList publishers;
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const bool inNamespace = reader.namespaceUri() == kNamespace;
            if (depth == 1 && !(inNamespace && reader.name() == u"Package"))
                return std::nullopt;
            if (depth == 2 && inNamespace && reader.name() == u"Identity") {
                for (const QXmlStreamAttribute& attribute : reader.attributes())
                    if (attribute.namespaceUri().isEmpty() && attribute.name() == u"Publisher")
                        publishers.append(attribute.value().toString());
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (reader.hasError())
        return std::nullopt;
    return publishers;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes = fuzz::bytes(data, size);
    QStringDecoder decode(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8),
                          QStringConverter::Flag::ConvertInitialBom);
    const QString text = decode(bytes);

    QString publisher;
    try {
        publisher = UpdateManifest::publisherOf(text);
    } catch (const InvalidOperationException&) {
        return 0;
    }
    if (publisher.isEmpty())
        fuzz::finding("an empty publisher");
    const QByteArray answer = publisher.toUtf8();
    if (publisher.contains(u'<'))
        fuzz::finding("a publisher no well-formed tag holds", answer);
    const std::optional<QStringList> publishers = identityPublishers(text);
    if (!publishers)
        fuzz::finding("a publisher of a document the installer refuses", answer);
    const std::optional<QString> value = decoded(publisher);
    if (!publishers->contains(publisher) && !(value && publishers->contains(*value)))
        fuzz::finding("a publisher other than the Identity element's", answer);
    return 0;
}
