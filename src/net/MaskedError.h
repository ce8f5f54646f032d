#pragma once

#include <exception>

#include <QString>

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

private:
    QString m_type;
};

} // namespace vexlane
