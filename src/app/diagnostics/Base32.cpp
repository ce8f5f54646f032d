/*
 * Turns bytes into text five bits at a time, through a bit buffer from which each byte releases
 * one or two characters.
 */
#include "app/diagnostics/Base32.h"

namespace vexlane {

QString Base32::encode(QByteArrayView bytes)
{
    static constexpr char16_t kAlphabet[] = u"abcdefghijklmnopqrstuvwxyz234567";
    QString out;
    out.reserve((8 * bytes.size() + 4) / 5);
    quint32 buffer = 0;
    int bits = 0;
    for (const char byte : bytes) {
        buffer = (buffer << 8) | quint8(byte);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            out.append(QChar(kAlphabet[(buffer >> bits) & 0x1f]));
        }
    }
    // One to four bits can be left over; the shift fills them up to five with zeros.
    if (bits > 0)
        out.append(QChar(kAlphabet[(buffer << (5 - bits)) & 0x1f]));
    return out;
}

} // namespace vexlane
