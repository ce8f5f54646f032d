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
    /// How a box shows its value while nothing is typed.
    using Shown = QString (*)(const Decimal& value);

    /// A box that shows its value with up to two decimals ("2.5", "3").
    TypedBox() = default;
    /// A box that shows its value as `shown` writes it (a price as its cells show it).
    explicit TypedBox(Shown shown) : m_shown(shown) {}

    /// The typed text, else `value` as the box shows it.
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
    Shown m_shown = nullptr;
    std::optional<QString> m_text;
    bool m_valid = true;
};

} // namespace vexlane
