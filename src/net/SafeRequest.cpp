#include "net/SafeRequest.h"

#include <QHostAddress>

#include "base/Error.h"
#include "base/Text.h"

using namespace Qt::StringLiterals;

namespace vexlane {

bool SafeRequest::allows(const QUrl& url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    const QString host = url.host();
    return scheme == u"http" &&
           (equalsIgnoreCase(host, u"localhost") || QHostAddress(host).isLoopback());
}

QUrl SafeRequest::checked(const QUrl& url)
{
    if (!allows(url))
        throw InvalidOperationException(refusal(url));
    return url;
}

QString SafeRequest::refusal(const QUrl& url)
{
    return u"Only https addresses may be requested, not "_s + url.scheme() + u"://"_s + url.host();
}

} // namespace vexlane
