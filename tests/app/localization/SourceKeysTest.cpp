// Every text key the program's sources look up through Loc.t exists in the English file.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "app/localization/Loc.h"
#include "common/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

/// Keys passed as literals to Loc.t in QML (`Loc.t("Key"…`) or C++
/// (`Loc::instance().t(u"Key"_s…`, `m_loc->t(u"Key"_s…`, `loc.t(QStringLiteral("Key")…`).
QStringList keysIn(const QString& source)
{
    // The receiver is either Loc::instance() or an identifier ending in loc or Loc, with or
    // without empty call brackets, so m_loc and loc() match while order does not. A lone t must
    // stand before the bracket, which keeps gridText out. The captured group takes neither a quote
    // nor a backslash, so a literal containing an escape is not found at all.
    static const QRegularExpression call(
        u"(?:\\bLoc::instance\\(\\)|\\b\\w*[lL]oc(?:\\(\\))?)\\s*(?:\\.|->)\\s*t\\s*\\(\\s*"
        u"(?:QStringLiteral\\(\\s*)?u?\"([^\"\\\\]*)\""_s);
    QStringList keys;
    for (const QRegularExpressionMatch& m : call.globalMatch(source))
        keys.append(m.captured(1));
    return keys;
}

TEST(SourceKeys, TheScannerFindsEveryForm)
{
    struct Case {
        const char* source;
        QStringList keys;
    };
    // An empty expected list marks a look-alike: another receiver, a key held in a variable, or a
    // different method.
    const Case cases[] = {
        {R"(text: Loc.t("Common_Yes"))", {u"Common_Yes"_s}},
        {R"(title: Loc.t( "Update_Current" , [version]) + Loc.t("Common_No"))",
         {u"Update_Current"_s, u"Common_No"_s}},
        {R"(Loc::instance().t(u"Main_Crash_Title"_s))", {u"Main_Crash_Title"_s}},
        {R"(m_loc->t(u"Orders_Empty"_s))", {u"Orders_Empty"_s}},
        {R"(order.t(u"Not_A_Key"_s))", {}},
        {R"(loc.t(QStringLiteral("Bot_NewTask")))", {u"Bot_NewTask"_s}},
        {R"(loc().t(u"Grid_Copy"_s, 3))", {u"Grid_Copy"_s}},
        {R"(Loc.t(key))", {}},
        {R"(Loc.gridText("Search"))", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keysIn(QString::fromUtf8(c.source)), c.keys) << c.source;
}

TEST(SourceKeys, EveryKeyUsedInTheSourcesExists)
{
    const QJsonObject en = QJsonDocument::fromJson(Loc::readResourceFile(u"en"_s)).object();
    // Text that does not parse as an object ends the test here, rather than failing once for every
    // key looked up.
    ASSERT_FALSE(en.isEmpty());
    const QDir src(test::testData(u"../../src"_s));
    ASSERT_TRUE(src.exists());
    QDirIterator it(src.absolutePath(), {u"*.qml"_s, u"*.js"_s, u"*.cpp"_s, u"*.h"_s}, QDir::Files,
                    QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        // Whole-line comments hold examples, not look-ups.
        static const QRegularExpression commentLine(u"^\\s*//.*$"_s,
                                                    QRegularExpression::MultilineOption);
        // Only lines that begin with // are dropped. A look-up written in a block comment, or
        // after code on the same line, is still scanned and must name a real key.
        const QString code = QString::fromUtf8(file.readAll()).remove(commentLine);
        for (const QString& key : keysIn(code))
            EXPECT_TRUE(en.contains(key))
                << src.relativeFilePath(path).toStdString() << ": " << key.toStdString();
    }
    // Without this a folder holding no matching files would pass, since the loop would check
    // nothing.
    EXPECT_GT(files, 0);
}

} // namespace
} // namespace vexlane
