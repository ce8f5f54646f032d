#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "base/Error.h"
#include "base/json/JsonCodec.h"
#include "base/json/JsonReader.h"

namespace vexlane {
namespace {

// The options of every read here: only the component named.
const JsonOptions kProbe{.component = "Probe"};

// Inputs that once made the reader break a sanitizer rule. Each must fail as an ordinary
// JsonException, and the reader must read the next document.
struct BadDocument {
    const char* name;
    QByteArrayView bytes;
    const char* problem; ///< the end of the error text; nullptr: any JsonException
};

const BadDocument kBadDocuments[] = {
    // An empty answer body reaches the reader as a view without data (null pointer).
    {"NullView", QByteArrayView(), "The document is empty (byte 0)"},
    {"EmptyText", QByteArrayView("", 0), "The document is empty (byte 0)"},
    {"OnlyByteOrderMark", QByteArrayView("\xEF\xBB\xBF", 3), "The document is empty (byte 3)"},
    {"OnlyBlanks", QByteArrayView(" \r\n\t", 4), "The document is empty (byte 4)"},
    // A string cut off right after a UTF-8 lead byte: the encoding check took the bytes of
    // the sequence from behind the end of the text.
    {"CutFourByteSequence", "\t\"9999999999999999999999999999999999\xF0", nullptr},
    {"CutThreeByteSequence", "[\"abcdefghijklmnopqrstuvwxyz\xE2\x82", nullptr},
    {"CutTwoByteSequence", "{\"abcdefghijklmnopqrstuvwxyz\xC3", nullptr},
    {"LeadByteAtTheEnd", "\"abcdefghijklmnopqrstuvwxyz\xF4", nullptr},
};

void PrintTo(const BadDocument& c, std::ostream* os)
{
    *os << c.name;
}

class JsonReaderFuzzRegression : public ::testing::TestWithParam<BadDocument> {};

TEST_P(JsonReaderFuzzRegression, FailsWithAnOrdinaryError)
{
    const BadDocument& c = GetParam();
    JsonReader reader(kProbe);
    try {
        (void)reader.parse(c.bytes);
        FAIL() << "no error";
    } catch (const JsonException& e) {
        if (c.problem) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(QString::fromUtf8(c.problem)))
                << e.what();
        }
    }
    // The reader stays usable after the failure.
    EXPECT_EQ(reader.parse(QByteArrayView("[1]", 3)).size(), 1);
}

TEST_P(JsonReaderFuzzRegression, FailsAWholeDocumentRead)
{
    EXPECT_THROW((void)parseJson<QList<QString>>(GetParam().bytes, kProbe),
                 JsonException);
}

INSTANTIATE_TEST_SUITE_P(Inputs, JsonReaderFuzzRegression, ::testing::ValuesIn(kBadDocuments),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty answer body, as the REST clients hand it on: a default QByteArray.
TEST(JsonReaderFuzzRegression, EmptyByteArrayIsAnEmptyDocument)
{
    EXPECT_THROW((void)parseJson<QList<QString>>(QByteArrayView(QByteArray()),
                                                 kProbe),
                 JsonException);
}

} // namespace
} // namespace vexlane
