#pragma once

#include <QStringView>

namespace vexlane {

/// Distinguished names of code-signing certificates as text ("CN=Maker Ltd, O=Maker Ltd,
/// C=GB"). The system prints a certificate's subject in its own order and spacing, so two
/// texts name the same signer when they hold the same attribute=value pairs: in any order,
/// with any blanks around names, values and separators (',', ';' and '+'), attribute names
/// in any letter case. Values compare exactly once unquoted ("O=""A, B""" and O=A\, B hold
/// "A, B").
class SignerName {
public:
    /// Whether `a` and `b` name the same signer; a text without a pair, or with a part that
    /// is not attribute=value, names none and equals nothing.
    static bool same(QStringView a, QStringView b);
};

} // namespace vexlane
