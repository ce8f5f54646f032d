#include <gtest/gtest.h>

#include <exception>
#include <optional>

#include "base/Error.h"
#include "base/Logger.h"
#include "engine/storage/StoredState.h"

using namespace Qt::StringLiterals;
using namespace vexlane;

namespace {

/// How the store's background write ends for a save.
enum class WriteEnd { Written, ThrowsAtOnce, ReportsLater };

struct SaveCase {
    const char* name;
    WriteEnd end;
    /// The error lines the save leaves: none, or the message with the store's failure.
    bool logged;
};

} // namespace

TEST(StoredStateTest, ASaveLogsAFailureOnceWhetherThrownAtOnceOrReportedLater)
{
    const SaveCase cases[] = {
        {"Written", WriteEnd::Written, false},
        {"ThrowsAtOnce", WriteEnd::ThrowsAtOnce, true},
        {"ReportsLater", WriteEnd::ReportsLater, true},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLogCapture logs(LogLevel::Trace);
        StoreFailureHandler kept;
        int writes = 0;
        const Logger logger(u"Vexlane.Engine.Test"_s);
        // The tag is built here and gone once the save returns: the later report keeps its own.
        {
            QString tag = u"[7][SaveState]"_s;
            saveStoredState(
                logger,
                [&](StoreFailureHandler onFailure) {
                    ++writes;
                    if (c.end == WriteEnd::ThrowsAtOnce)
                        throw IOException(u"disk full"_s);
                    kept = std::move(onFailure);
                },
                u"{Tag} row could not be stored", tag);
            tag = u"changed"_s;
        }
        EXPECT_EQ(writes, 1);
        // The save itself never logs while the write is under way.
        if (c.end != WriteEnd::ThrowsAtOnce) {
            EXPECT_TRUE(logs->records().empty());
        }
        if (c.end == WriteEnd::ReportsLater)
            kept(std::make_exception_ptr(IOException(u"disk full"_s)));
        if (!c.logged) {
            EXPECT_TRUE(logs->records().empty());
            continue;
        }
        ASSERT_EQ(logs->records().size(), 1u);
        EXPECT_EQ(logs->records()[0].level, LogLevel::Error);
        EXPECT_EQ(logs->records()[0].logger, u"Vexlane.Engine.Test"_s);
        EXPECT_EQ(logs->records()[0].message, u"[7][SaveState] row could not be stored"_s);
        EXPECT_EQ(logs->records()[0].exception, u"IOException: disk full"_s);
    }
}

TEST(StoredStateTest, ASettingIsTakenFromItsTextAndABrokenTextFailsAndThrowsOn)
{
    struct Case {
        const char* name;
        QString text;
        /// What the reader gives; nullopt with `throws` unset: the text reads as nothing.
        std::optional<int> read;
        bool throws;
        int setting;
    };
    const Case cases[] = {
        {"Empty", u""_s, 9, false, 1},
        {"Blank", u"  \n"_s, 9, false, 1},
        {"ReadsAsNothing", u"null"_s, std::nullopt, false, 1},
        {"Read", u"{\"Phase\":9}"_s, 9, false, 9},
        {"Broken", u"{"_s, std::nullopt, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int setting = 1;
        QStringList failures;
        QStringList readTexts;
        auto read = [&](QStringView text) -> std::optional<int> {
            readTexts.append(text.toString());
            if (c.throws)
                throw JsonException(u"unexpected end"_s);
            return c.read;
        };
        auto failed = [&](const QString& error) { failures.append(error); };
        if (c.throws) {
            EXPECT_THROW(restoreStoredSetting(c.text, setting, read, failed), JsonException);
        } else {
            EXPECT_NO_THROW(restoreStoredSetting(c.text, setting, read, failed));
        }
        EXPECT_EQ(setting, c.setting);
        // A blank text is no setting at all: nothing is read.
        EXPECT_EQ(readTexts, c.text.trimmed().isEmpty() ? QStringList() : QStringList{c.text});
        EXPECT_EQ(failures, c.throws ? QStringList{u"unexpected end"_s} : QStringList());
    }
}
