// Both forms of secret masking (REST bodies and socket frames). Arbitrary text must not
// crash them; and a secret planted in a JSON member, in JSON text held inside a JSON string
// or in a form field, whatever the text around it, the key's case, the escaping and where
// the text is cut behind the secret, must not survive either form.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "FuzzSupport.h"
#include "base/json/JsonText_p.h"
#include "net/RawSecrets.h"
#include "net/RestClientBase.h"

using namespace vexlane;

namespace {

constexpr std::array<QStringView, 16> kKeys = {
    u"apiKey",        u"api_key",    u"appKey",      u"secret",
    u"client_secret", u"passphrase", u"accessToken", u"refreshToken",
    u"sessionToken",  u"privateKey", u"private_key", u"token",
    u"session",       u"password",   u"owner",       u"authorization"};

// Letters only: it reads the same in every escaping.
constexpr QStringView kMarker = u"Zq9PlantedSecretMarker";

/// The key with each letter's case taken from a bit of `bits`.
QString spelled(QStringView key, unsigned bits)
{
    QString out(key.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < key.size(); ++i)
        out[i] = (bits >> (i % 8)) & 1 ? key[i].toUpper() : key[i].toLower();
    return out;
}

[[noreturn]] void survived(const char* form, const QString& text)
{
    std::fprintf(stderr, "secret survived %s masking of: %s\n", form, qPrintable(text));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString whole = QString::fromUtf8(fuzz::bytes(data, size));
    (void)RawSecrets::mask(whole);
    (void)RawSecrets::maskFrame(whole);

    // Planting: byte 0 picks the spelling, escaping, blanks and cut; byte 1 the key; byte 2
    // its case; bytes 3 and 4 split the rest into the text before, the secret's tail and
    // the text after.
    if (size < 5)
        return 0;
    const unsigned shape = data[0];
    const QString key = spelled(kKeys[data[1] % kKeys.size()], data[2]);
    const QString text = QString::fromUtf8(fuzz::bytes(data + 5, size - 5));
    qsizetype first = text.isEmpty() ? 0 : data[3] % (text.size() + 1);
    qsizetype second = text.isEmpty() ? 0 : data[4] % (text.size() + 1);
    if (first > second)
        std::swap(first, second);
    const QStringView before = QStringView(text).left(first);
    const QString secret = kMarker + QStringView(text).mid(first, second - first);
    const QStringView after = QStringView(text).mid(second);
    if (before.contains(kMarker) || after.contains(kMarker))
        return 0;

    const JsonEscaping escaping = shape & 4 ? JsonEscaping::Minimal : JsonEscaping::Default;
    QString planted;
    switch (shape % 3) {
    case 0:
    case 1: {
        QByteArray json;
        json.reserve(2 * text.size() + 64);
        json += "{\"note\":";
        jsontext::appendQuoted(json, before, escaping);
        json += ",\"";
        json += key.toLatin1();
        json += '"';
        json += shape & 8 ? " : " : ":";
        jsontext::appendQuoted(json, secret, escaping);
        json += ",\"more\":";
        jsontext::appendQuoted(json, after, escaping);
        json += '}';
        if (shape % 3 == 1) {
            QByteArray outer("{\"body\":");
            jsontext::appendQuoted(outer, std::string_view(json.constData(), size_t(json.size())),
                                   escaping);
            outer += '}';
            json = std::move(outer);
        }
        planted = QString::fromUtf8(json);
        break;
    }
    default:
        planted = u"note=" + RestClientBase::escapeDataString(before) + u'&' + key + u'=' +
                  RestClientBase::escapeDataString(secret) + u"&more=" +
                  RestClientBase::escapeDataString(after);
        break;
    }
    if (shape & 16) {
        // Cut somewhere behind the secret's marker, as a frame cut to its first bytes is.
        const qsizetype end = planted.indexOf(kMarker) + kMarker.size();
        planted.truncate(end + (data[3] ^ data[4]) % (planted.size() - end + 1));
    }
    if (RawSecrets::mask(planted).contains(kMarker))
        survived("REST", planted);
    if (RawSecrets::maskFrame(planted).contains(kMarker))
        survived("frame", planted);
    return 0;
}
