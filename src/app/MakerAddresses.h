#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

namespace vexlane {

/// The maker's addresses, fixed when the program is built (CMake cache variables
/// VEXLANE_UPDATE_URL, VEXLANE_TERMS_URL, VEXLANE_TELEMETRY_URL, VEXLANE_SITE_URL,
/// VEXLANE_WALLET_EXPORT_URL, VEXLANE_CHAT_URL and VEXLANE_COMMUNITY_URL). An address that
/// is empty or not https is absent: the feature that would call or open it is off, with no
/// request and no button.
class MakerAddresses {
public:
    static std::optional<QUrl> updateUrl();
    static std::optional<QUrl> termsUrl();
    static std::optional<QUrl> telemetryUrl();
    /// The maker's web site, and its terms page ("/terms") and user guide ("/guide").
    static std::optional<QUrl> siteUrl();
    static std::optional<QUrl> termsPageUrl();
    static std::optional<QUrl> userGuideUrl();
    /// The wallet provider's key-export page.
    static std::optional<QUrl> walletExportUrl();
    /// The maker's chat and community pages behind the main view's two link buttons.
    static std::optional<QUrl> chatUrl();
    static std::optional<QUrl> communityUrl();

    /// One build-time address: the cache variable's name and its value.
    struct Entry {
        QString name;
        QString value;
    };
    /// Every address of this build, in the order above.
    static QList<Entry> all();

    /// Logs one Warn line for every address of `entries` that is set but not https, so a
    /// build whose feature is off by mistake shows in the log. Called once at start.
    static void warnIgnored(const QList<Entry>& entries = all());

    /// `value` as an address when it is an https address with a host; else none.
    static std::optional<QUrl> accept(QStringView value);
    /// The page at `path` ("/terms") below `site`; none without a site.
    static std::optional<QUrl> pageOf(const std::optional<QUrl>& site, QStringView path);
};

} // namespace vexlane
