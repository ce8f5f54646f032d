#include "net/MaskedError.h"

#include "net/RawSecrets.h"

namespace vexlane {

MaskedError::MaskedError(QString type, const QString& message)
    : Error(RawSecrets::mask(message)), m_type(std::move(type))
{
}

MaskedError::MaskedError(const std::exception& e)
    : MaskedError(exceptionTypeName(e), exceptionMessage(e))
{
}

MaskedError::~MaskedError() = default;

} // namespace vexlane
