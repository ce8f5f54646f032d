#pragma once

#include <exception>
#include <optional>

#include <QString>
#include <QStringView>

#include "base/Error.h"

namespace vexlane {

/// An error's type name with its message passed through RawSecrets::mask: what a log line
/// or a toast may carry of an error whose text an exchange or an adapter wrote.
class MaskedError : public Error {
public:
    MaskedError(QString type, const QString& message);
    /// The type name and the masked message of `e`.
    explicit MaskedError(const std::exception& e);
    ~MaskedError() override;

    QString typeName() const override { return m_type; }

    /// How much of an exchange's text a failure, a toast or a log line shows.
    static constexpr qsizetype kMaxShownText = 500;
    /// `text` from outside (an error body, an exchange's own error message or refusal, a
    /// status or id it answered, from a failed answer or a successful one) as it may be shown:
    /// its first kMaxShownText characters, with secrets masked. Every venue text bound for a
    /// toast, a log line or an order's error passes here first.
    static QString shown(QStringView text);
    static QString shown(const QString& text) { return shown(QStringView(text)); }
    /// A text that may be absent: none stays none.
    static std::optional<QString> shown(const std::optional<QString>& text)
    {
        return text ? std::optional<QString>(shown(QStringView(*text))) : std::nullopt;
    }

private:
    QString m_type;
};

} // namespace vexlane
