#include "net/MaskedError.h"

#include <algorithm>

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

QString MaskedError::shown(QStringView text)
{
    // Cut to what is shown before masking: a secret cut off at the end stays masked, and a
    // text of any size costs no more to mask than its shown part. A pair of surrogates is
    // never split.
    qsizetype length = std::min(text.size(), kMaxShownText);
    if (length < text.size() && length > 0 && text[length - 1].isHighSurrogate())
        --length;
    return RawSecrets::mask(text.first(length).toString());
}

} // namespace vexlane
