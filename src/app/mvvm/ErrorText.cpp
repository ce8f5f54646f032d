/*
 * Picks an exception's text by its dynamic type and masks it before returning it.
 */
#include "app/mvvm/ErrorText.h"

#include "base/Error.h"
#include "net/RawSecrets.h"

namespace vexlane {

QString errorText(const std::exception& e)
{
    const auto* error = dynamic_cast<const Error*>(&e);
    return RawSecrets::mask(error ? error->message() : QString::fromUtf8(e.what()));
}

} // namespace vexlane
