/*
 * Reads a language's JSON file from the built-in resources and turns it into a hash table of
 * texts. readResource() and parse() report failure by throwing, while englishText() joins the two,
 * keeps the result and swallows their errors.
 */
#include "app/localization/StringFile.h"

#include <QFile>

#include "base/Error.h"
#include "base/json/JsonIn.h"
#include "base/json/JsonReader.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

constexpr JsonOptions kStringFileJson{.component = "String file"};

} // namespace

QByteArray StringFile::readResource(const QString& code)
{
    QFile file(u":/Vexlane/App/Localization/Strings/"_s + code + u".json"_s);
    if (!file.open(QIODevice::ReadOnly))
        throw IOException(u"Could not open "_s + file.fileName() + u": "_s + file.errorString());
    return file.readAll();
}

StringFile::Table StringFile::parse(const QByteArray& bytes)
{
    JsonReader reader(kStringFileJson);
    const JsonIn root = reader.parse(bytes);
    root.expectObject();
    Table table;
    const qsizetype n = root.memberCount();
    table.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const std::string_view name = root.memberName(i);
        // The length is passed along because a string_view need not end in a null character.
        table.insert(QString::fromUtf8(name.data(), qsizetype(name.size())),
                     root.memberValue(i).toQString());
    }
    return table;
}

QString StringFile::englishText(const QString& key)
{
    // Read on first use: only a start that has something to say on the standard error stream
    // pays for it.
    static const Table english = [] {
        try {
            return parse(readResource(u"en"_s));
        } catch (const std::exception&) {
            // The empty table is kept like a good one: the file is not tried again, and each
            // lookup returns its key.
            return Table();
        }
    }();
    return english.value(key, key);
}

} // namespace vexlane
