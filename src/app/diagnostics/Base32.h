#pragma once

#include <QByteArrayView>
#include <QString>

namespace vexlane {

/// Base32 text of bytes, as crash signatures and session ids use it.
class Base32 {
public:
    /// RFC 4648 Base32 in lower case ("abcdefghijklmnopqrstuvwxyz234567") without "="
    /// padding: (8 × n + 4) / 5 characters for n bytes, a last partial group filled with
    /// zero bits on the right. No bytes give the empty text.
    static QString encode(QByteArrayView bytes);
};

} // namespace vexlane
