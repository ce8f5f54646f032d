/*
 * Checks an address and hands it to the system's browser, turning each failure into a logged
 * warning and false.
 */
#include "app/windows/CommunityLink.h"

#include <QDesktopServices>
#include <QUrl>

#include "base/Error.h"
#include "base/Logger.h"

namespace vexlane {

using namespace Qt::StringLiterals;

bool CommunityLink::open(const QString& address)
{
    static const Logger log(u"Vexlane.App.CommunityLink"_s);
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https"_s || url.host().isEmpty()) {
        log.warn(ArgumentException(u"Only https addresses are opened."_s), u"Could not open {0}",
                 address);
        return false;
    }
    if (!QDesktopServices::openUrl(url)) {
        log.warn(InvalidOperationException(u"The system did not open the address."_s),
                 u"Could not open {0}", address);
        return false;
    }
    return true;
}

} // namespace vexlane
