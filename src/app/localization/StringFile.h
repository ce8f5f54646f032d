#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace vexlane {

/// The program's string files (one per language, "en", "pt-BR", …), read without a QML
/// engine: what Loc shows, and the English texts of the lines that go to the standard error
/// stream before any window.
namespace StringFile {

using Table = QHash<QString, QString>;

/// The string file of language `code` as built into the program. Throws IOException when
/// the program holds none.
QByteArray readResource(const QString& code);
/// The key → text table of a string file's bytes. Throws JsonException when they are not a
/// JSON object of texts.
Table parse(const QByteArray& bytes);
/// The English text of `key`, read once from the built-in English file; the key itself when
/// the file or the key is missing.
QString englishText(const QString& key);

} // namespace StringFile

} // namespace vexlane
