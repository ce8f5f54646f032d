// The four string files: one key set, matching placeholders, English trading terms, and the
// English texts the program's screens spell out.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "app/localization/Loc.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/format/Format.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

// English must stay first: the trading-term test takes kCodes.mid(1) as the translations.
const QStringList kCodes = {u"en"_s, u"pt-BR"_s, u"it"_s, u"es"_s};

/// The file as an ordered list of (key, text), read by Qt's own JSON parser so that the
/// check does not rest on the reader under test.
QList<std::pair<QString, QString>> stringEntries(const QString& code)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(Loc::readResourceFile(code), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << code.toStdString();
    EXPECT_TRUE(doc.isObject()) << code.toStdString();
    QList<std::pair<QString, QString>> out;
    const QJsonObject object = doc.object();
    // QJsonObject iterates in key order and holds each key once, so a key repeated in the file
    // cannot be seen from here. That is why spelledKeys reads the raw text instead.
    for (auto it = object.begin(); it != object.end(); ++it) {
        EXPECT_TRUE(it.value().isString()) << code.toStdString() << " " << it.key().toStdString();
        out.append({it.key(), it.value().toString()});
    }
    return out;
}

/// The member names as the file spells them, one per line, duplicates included.
QStringList spelledKeys(const QString& code)
{
    // The pattern is anchored to the start of a line, so a second member on the same line is
    // missed, and the key comparison then fails. Escapes inside a name are matched but not
    // decoded.
    static const QRegularExpression member(uR"re(^\s*"((?:[^"\\]|\\.)*)"\s*:)re"_s,
                                           QRegularExpression::MultilineOption);
    QStringList out;
    for (const QRegularExpressionMatch& m :
         member.globalMatch(QString::fromUtf8(Loc::readResourceFile(code))))
        out.append(m.captured(1));
    return out;
}

// Looks texts up by key; the parse checks in stringEntries run again on each call.
QHash<QString, QString> table(const QString& code)
{
    QHash<QString, QString> out;
    for (const auto& [key, text] : stringEntries(code))
        out.insert(key, text);
    return out;
}

/// The composite-format holes of a text, "{0}", "{1:N2}"…, sorted; escaped braces skipped.
QStringList holes(const QString& text)
{
    // The escaped braces come first in the alternation so that they are consumed before a hole can
    // match. In "{{0}}" the matches are "{{" and "}}", leaving no hole, while "{0,5:N2}" is one
    // hole with its alignment and format included.
    static const QRegularExpression hole(uR"(\{\{|\}\}|\{\d+(?:,-?\d+)?(?::[^}]*)?\})"_s);
    QStringList out;
    for (const QRegularExpressionMatch& m : hole.globalMatch(text)) {
        const QString h = m.captured();
        if (h != u"{{"_s && h != u"}}"_s)
            out.append(h);
    }
    // Sorting lets a translation put its holes in another order. Repeats are kept, so using {0}
    // twice where English uses it once still counts as a difference.
    out.sort();
    return out;
}

TEST(StringFiles, EveryLanguageHasTheEnglishKeys)
{
    const QHash<QString, QString> en = table(u"en"_s);
    // The count is exact, so adding or removing a key means changing this number along with all
    // four files.
    EXPECT_EQ(en.size(), 425);
    for (const QString& key : en.keys())
        EXPECT_FALSE(key.startsWith(u"Cloud_"_s) || key == u"Settings_Tab_Cloud"_s)
            << key.toStdString();
    for (const QString& code : kCodes) {
        SCOPED_TRACE(code.toStdString());
        // A text made only of spaces counts as empty too.
        for (const auto& [key, text] : stringEntries(code))
            EXPECT_FALSE(text.trimmed().isEmpty()) << key.toStdString();
        QStringList keys = spelledKeys(code);
        // The set drops repeats, so the sizes differ as soon as one name is spelled twice. The
        // parsed object could not show this.
        EXPECT_EQ(keys.size(), QSet<QString>(keys.begin(), keys.end()).size()); // no key twice
        QStringList expected = en.keys();
        expected.sort();
        keys.sort();
        // Both lists are sorted because neither the hash nor the file promises the same order.
        // Equality catches missing keys as well as extra ones.
        EXPECT_EQ(keys, expected);
    }
}

TEST(StringFiles, PlaceholdersMatchAndEveryTextFormats)
{
    const QHash<QString, QString> en = table(u"en"_s);
    // Six arguments fill the holes {0} to {5}.
    const QList<FormatArg> args = {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s};
    for (const QString& code : kCodes) {
        SCOPED_TRACE(code.toStdString());
        const QHash<QString, QString> texts = table(code);
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            // The whole hole is compared, format included, so {1:N2} does not match {1}. A key
            // absent from English gives an empty text there, and any hole in the translation then
            // fails.
            EXPECT_EQ(holes(it.value()), holes(en.value(it.key()))) << it.key().toStdString();
            EXPECT_NO_THROW(formatComposite(it.value(), args)) << it.key().toStdString();
        }
    }
}

TEST(StringFiles, TradingTermsStayInEnglish)
{
    // "Back" in the main window's "Back to connect" means going back, not a back bet.
    const QStringList notTradingTerms = {u"Main_BackToConnect"_s};
    // Both matched and unmatched are listed because each is searched as a whole word, and neither
    // stands in for the other.
    const QStringList terms = {u"back"_s,    u"lay"_s,       u"odds"_s,
                               u"matched"_s, u"unmatched"_s, u"in-play"_s};
    // The patterns are built once, ahead of the loops over languages and texts. The look-arounds
    // reject a neighbouring letter, digit, underscore or hyphen, so "lay" is not found in
    // "in-play" or "display", nor "matched" in "unmatched".
    std::vector<std::pair<QString, QRegularExpression>> words;
    for (const QString& term : terms)
        words.emplace_back(term,
                           QRegularExpression(u"(?<![\\w-])"_s + QRegularExpression::escape(term) +
                                                  u"(?![\\w-])"_s,
                                              QRegularExpression::CaseInsensitiveOption));
    const QHash<QString, QString> en = table(u"en"_s);
    int checked = 0;
    for (const QString& code : kCodes.mid(1)) {
        SCOPED_TRACE(code.toStdString());
        const QHash<QString, QString> texts = table(code);
        for (auto it = en.cbegin(); it != en.cend(); ++it) {
            if (notTradingTerms.contains(it.key()))
                continue;
            for (const auto& [term, word] : words) {
                // A term is required of a translation only where the English text of the same key
                // uses it. Case is ignored on both sides.
                if (!word.match(it.value()).hasMatch())
                    continue;
                ++checked;
                // A key missing from the translation gives an empty text, which fails here as
                // well.
                EXPECT_TRUE(word.match(texts.value(it.key())).hasMatch())
                    << it.key().toStdString() << ": " << term.toStdString();
            }
        }
    }
    // Counts term and text pairs over the three translations. It fails if the patterns stop
    // matching, when the loops would otherwise pass without comparing anything.
    EXPECT_GT(checked, 30);
}

TEST(StringFiles, EnglishTextsAsTheScreensSpellThem)
{
    struct Case {
        const char* key;
        const char* text;
    };
    // Some texts hold dashes, dots and signs outside ASCII, so both columns are decoded as UTF-8
    // before comparing. A deliberate change of one of these texts must be made here too.
    const Case cases[] = {
        {"Common_Loading", "Loading…"},
        {"Common_Yes", "Yes"},
        {"Settings_Language_Hint", "Trading terms stay in English on every language."},
        {"Ladder_StakeHint", "Numbers above zero, separated by commas, up to {0} of them."},
        {"Connect_Title", "Vexlane - Connect"},
        {"Terms_Title", "Vexlane — Terms and Conditions"},
        {"Update_Disabled_Body", "Version {0} can no longer be used. Ask us for a current build."},
        {"Order_Unconfirmed_Detail",
         "{0} The bet may still have been placed — checking your orders."},
        {"Order_FillWithdrawn_Body",
         "{0}: the fill of {1} at {2} failed to settle at the venue and was reversed; it no "
         "longer counts."},
        {"Main_Crash_Title", "Something went wrong"},
        {"Main_Crash_Body",
         "That action failed, but the session is still connected. Check your resting orders."},
        {"Main_MarketGone", "The venue no longer lists this market."},
        {"Bot_Summary", "{0} tasks · {1} workers"},
        {"Bot_Event_Order", "{0} order {1} {2} × {3}: {4}"},
        {"Bot_Role_None", "—"},
        {"Bot_Status_Hold", "On hold"},
        {"Bot_Order_Traded", "Part matched"},
        {"Bot_Reason_ReconcileMiss", "not found on reconcile"},
        {"Orders_Redeem_Done_Body", "${0} moved to cash."},
        {"Favourites_Empty", "No favourites yet — star a market in the tree"},
        {"Markets_Volume_MinShort", "{0}+"},
        {"Game_Cards", "Yellow / red cards"},
        {"Grid_Title", "Vexlane — Grid"},
        {"Trade_FeePercent", "Fee %"},
    };
    const QHash<QString, QString> en = table(u"en"_s);
    for (const Case& c : cases)
        EXPECT_EQ(en.value(QString::fromUtf8(c.key)), QString::fromUtf8(c.text)) << c.key;
}

TEST(StringFiles, TheReaderTakesEveryFileWithoutAnError)
{
    // The capture starts before the Loc exists, so a warning logged while it is built counts as
    // much as one logged during a later language change.
    ScopedLogCapture logs(LogLevel::Warn);
    Loc loc(&Loc::readResourceFile);
    for (AppLanguage language : {AppLanguage::PortugueseBrazil, AppLanguage::Italian,
                                 AppLanguage::Spanish, AppLanguage::English}) {
        loc.setLanguage(language);
        // The expected text comes from table, which uses Qt's parser, so the two ways of reading
        // the same file are checked against each other.
        EXPECT_EQ(loc.t(u"Common_Search"_s),
                  table(Loc::languageCode(language))[u"Common_Search"_s]);
    }
    EXPECT_TRUE(logs->records().empty());
}

} // namespace
} // namespace vexlane
