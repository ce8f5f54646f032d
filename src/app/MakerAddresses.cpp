/*
 * Turns address texts fixed at build time into optional URLs. Single addresses pass through
 * accept(), while the terms page and user guide are built by pageOf() from the site address and so
 * vanish with it. all() hands out the unchecked texts instead, which lets warnIgnored() tell a
 * refused address from an empty one. Nothing is cached: each call parses again.
 */
#include "app/MakerAddresses.h"

#include "app/BuildConfig.h"
#include "base/Logger.h"
#include "net/SafeRequest.h"

namespace vexlane {

namespace {

// `value` must end with a null character, since the view finds its length that way.
std::optional<QUrl> fixed(const char16_t* value)
{
    return MakerAddresses::accept(QStringView(value));
}

} // namespace

std::optional<QUrl> MakerAddresses::updateUrl()
{
    return fixed(buildconfig::kUpdateUrl);
}

std::optional<QUrl> MakerAddresses::termsUrl()
{
    return fixed(buildconfig::kTermsUrl);
}

std::optional<QUrl> MakerAddresses::telemetryUrl()
{
    return fixed(buildconfig::kTelemetryUrl);
}

std::optional<QUrl> MakerAddresses::siteUrl()
{
    return fixed(buildconfig::kSiteUrl);
}

std::optional<QUrl> MakerAddresses::termsPageUrl()
{
    return pageOf(siteUrl(), u"/terms");
}

std::optional<QUrl> MakerAddresses::userGuideUrl()
{
    return pageOf(siteUrl(), u"/guide");
}

std::optional<QUrl> MakerAddresses::walletExportUrl()
{
    return fixed(buildconfig::kWalletExportUrl);
}

std::optional<QUrl> MakerAddresses::chatUrl()
{
    return fixed(buildconfig::kChatUrl);
}

std::optional<QUrl> MakerAddresses::communityUrl()
{
    return fixed(buildconfig::kCommunityUrl);
}

QList<MakerAddresses::Entry> MakerAddresses::all()
{
    const auto entry = [](const char* name, const char16_t* value) {
        return Entry{QString::fromLatin1(name), QString::fromUtf16(value)};
    };
    // An address left out of this list is not checked by warnIgnored() when it runs with its
    // default argument.
    return {
        entry("VEXLANE_UPDATE_URL", buildconfig::kUpdateUrl),
        entry("VEXLANE_TERMS_URL", buildconfig::kTermsUrl),
        entry("VEXLANE_TELEMETRY_URL", buildconfig::kTelemetryUrl),
        entry("VEXLANE_SITE_URL", buildconfig::kSiteUrl),
        entry("VEXLANE_WALLET_EXPORT_URL", buildconfig::kWalletExportUrl),
        entry("VEXLANE_CHAT_URL", buildconfig::kChatUrl),
        entry("VEXLANE_COMMUNITY_URL", buildconfig::kCommunityUrl),
    };
}

void MakerAddresses::warnIgnored(const QList<Entry>& entries)
{
    const Logger log(QStringLiteral("Vexlane.App.Program"));
    // Empty values are passed over in silence; only text that accept() refuses gets a line.
    for (const Entry& e : entries)
        if (!e.value.isEmpty() && !accept(e.value))
            log.warn(u"{Name} is not an https address, so its feature is off: {Address}", e.name,
                     e.value);
}

std::optional<QUrl> MakerAddresses::accept(QStringView value)
{
    if (value.isEmpty())
        return std::nullopt;
    // Strict mode makes malformed text an invalid URL, where the tolerant default would try to
    // repair it.
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!SafeRequest::isHttps(url))
        return std::nullopt;
    return url;
}

std::optional<QUrl> MakerAddresses::pageOf(const std::optional<QUrl>& site, QStringView path)
{
    if (!site)
        return std::nullopt;
    QUrl page = *site;
    QString base = page.path();
    // Stops a double slash at the join: a site path of "/en/" gives "/en/terms", and "/" gives
    // "/terms". `path` must bring its own leading slash.
    while (base.endsWith(u'/'))
        base.chop(1);
    page.setPath(base + path);
    // The page starts as a copy of the site address, so its query and fragment would otherwise
    // carry over.
    page.setQuery(QString());
    page.setFragment(QString());
    return page;
}

} // namespace vexlane
