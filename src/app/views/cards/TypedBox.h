#pragma once

#include <optional>

#include <QString>

#include "base/Decimal.h"

namespace vexlane {

/// The text of one amount box of a card (a price or a stake): what the user typed, kept as
/// typed, or nothing, in which case the box shows its value. A typed text that is no
/// number marks the box invalid until a value replaces the text. Plain data of its owner.
class TypedBox {
public:
    /// The typed text, else `value` with up to two decimals ("2.5", "3").
    QString text(const Decimal& value) const;
    /// Whether the text is a number; a box without a typed text always is.
    bool isValid() const { return m_valid; }

    /// Keeps `typed` as the box's text (an absent text as the empty one) and returns its
    /// number, nullopt when it is none (an empty text included).
    std::optional<Decimal> type(const QString& typed);
    /// Drops the typed text, so the box shows its value again; true when the box was
    /// invalid before (its validity changed).
    bool drop();

private:
    std::optional<QString> m_text;
    bool m_valid = true;
};

} // namespace vexlane
