#pragma once

#include <QString>

#include "base/Error.h"

namespace vexlane {

/// An argument-out-of-range error in the engine's text form: the message, the parameter
/// and, when given, the value that was refused.
inline ArgumentOutOfRangeException engineOutOfRange(const QString& message, const QString& param,
                                                    const QString& actual = QString())
{
    QString text = message + QStringLiteral(" (Parameter '") + param + QStringLiteral("')");
    if (!actual.isEmpty())
        text += QStringLiteral("\nActual value was ") + actual + QLatin1Char('.');
    return ArgumentOutOfRangeException(text);
}

} // namespace vexlane
