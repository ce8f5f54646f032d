/*
 * Switches an amount box between typed text and its formatted value, with type() and drop()
 * changing text and validity together.
 */
#include "app/views/cards/TypedBox.h"

#include <utility>

#include "app/format/DisplayText.h"
#include "base/format/Format.h"

namespace vexlane {

QString TypedBox::text(const Decimal& value) const
{
    return m_text ? *m_text : formatDecimal(value, u"0.##");
}

std::optional<Decimal> TypedBox::type(const QString& typed)
{
    m_text = typed;
    std::optional<Decimal> value = parseTypedDecimal(*m_text);
    m_valid = value.has_value();
    return value;
}

bool TypedBox::drop()
{
    m_text.reset();
    // Resets validity to true while reporting whether it was false.
    return !std::exchange(m_valid, true);
}

} // namespace vexlane
