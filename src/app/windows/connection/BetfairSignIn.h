#pragma once

#include <exception>
#include <memory>

#include <QString>
#include <QStringList>
#include <QStringView>

class QNetworkAccessManager;

namespace vexlane {

class BetfairRun;
class ISettingManager;

/// The Betfair login card's own rules, free of the card: the jurisdictions, the two-step
/// code, how a refused sign-in is read, and the sign-in run every card attempt reports to.
class BetfairSignIn {
public:
    /// Fewest decimal digits a two-step code must hold before it is sent.
    static constexpr qsizetype kCodeDigits = 6;

    /// The jurisdiction names the adapter takes, by index 0..5: "Global", "Australia",
    /// "Italy", "Spain", "Romania", "Sweden".
    static const QStringList& jurisdictionNames();
    /// What the picker shows, by the same index: the public web domain of each
    /// jurisdiction's Betfair exchange site. Only shown, never parsed.
    static const QStringList& jurisdictionSites();
    /// `index` clamped to 0..5.
    static qint32 clampJurisdiction(qint32 index);

    /// The characters of `code` that are decimal digits (Unicode), in order; the rest
    /// (blanks, hyphens, letters) dropped.
    static QString codeDigits(QStringView code);
    /// Whether `code` holds at least kCodeDigits decimal digits.
    static bool codeReady(QStringView code);

    /// How a refused sign-in is handled by the card.
    enum class Refusal {
        Other,          ///< not the adapter's refusal, or none the card handles itself
        CodeRequested,  ///< Betfair wants a two-step code (sent or not)
        BadCredentials, ///< wrong user name or password
        CodeRefused,    ///< the two-step code was refused
    };
    /// Reads the adapter's refusal (an InvalidOperationException whose text begins
    /// "Betfair: ") by the error codes it contains, in the card's order.
    static Refusal refusal(const std::exception& error);

    /// A new sign-in run on the shared network manager, announced at once: the settings'
    /// installation id (made and saved when missing), this system, "Vexlane" and this
    /// build's version. Off (sends nothing) when the build has no sign-in telemetry address.
    static std::shared_ptr<BetfairRun> newRun(ISettingManager& settings);

    /// The network manager every card's sign-in runs share, made on first use and owned by
    /// the application object.
    static QNetworkAccessManager* sharedNetwork();
};

} // namespace vexlane
