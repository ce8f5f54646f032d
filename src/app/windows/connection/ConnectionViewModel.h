#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "app/settings/AppEnums.h"
#include "app/updates/UpdateInfo.h"
#include "base/Logger.h"
#include "base/async/Cancellation.h"

namespace vexlane {

class AppLifecycle;
class AppServices;
class ISettingManager;
class IUpdateService;
class Loc;

/// What the connection window's left column shows and sets: the exchange last picked in
/// the tabs, the theme and the language the user picks (stored, saved, then applied), the
/// program's version, and the result of one update check per run. When the check offers an
/// update, the update dialog opens once the program is ready (the terms were accepted),
/// however early the answer came. UI thread only.
class ConnectionViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the connection window")
    /// The display name of the exchange last picked; "Polymarket" when none was.
    Q_PROPERTY(QString stockName READ stockName NOTIFY stockNameChanged)
    /// The colour theme: 0 light, 1 dark.
    Q_PROPERTY(int theme READ themeNumber WRITE setThemeNumber NOTIFY themeChanged)
    /// The language of the texts as its number (English 0, Portuguese (Brazil) 1, Italian 2,
    /// Spanish 3).
    Q_PROPERTY(int language READ languageNumber WRITE setLanguageNumber NOTIFY languageChanged)
    /// The update check's result as a sentence.
    Q_PROPERTY(QString versionStatus READ versionStatus NOTIFY versionStatusChanged)
    /// The update check answered with an offer.
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateAvailableChanged)
    /// The running program's version ("1.6.0").
    Q_PROPERTY(QString version READ version CONSTANT)
    /// The program is ready: the login cards may be used.
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)

public:
    /// What the view model asks of the rest of the program; an empty member does nothing.
    struct Actions {
        /// Switches the program's colours.
        std::function<void(AppTheme)> setTheme;
        /// Shows the update dialog for an offer; ends when the dialog has closed.
        std::function<QCoro::Task<void>(UpdateInfo info)> showUpdateDialog;
    };

    static const QString kLatest;
    static const QString kSwitchedOff;
    static const QString kAvailablePrefix;

    /// Reads the theme and language from `settings`, applies the theme and starts the update
    /// check on `updates`. `settings`, `updates` and `loc` must outlive the view model; the
    /// process's AppLifecycle at this moment decides when the program is ready.
    ConnectionViewModel(ISettingManager& settings, IUpdateService& updates, Loc& loc,
                        Actions actions, QObject* parent = nullptr);
    ~ConnectionViewModel() override;

    QString stockName() const;
    AppTheme theme() const { return m_theme; }
    int themeNumber() const { return static_cast<int>(m_theme); }
    /// An equal value does nothing; another is written to the settings, saved, then applied.
    void setTheme(AppTheme theme);
    /// 1 sets Dark, any other number Light.
    void setThemeNumber(int theme);
    AppLanguage language() const { return m_language; }
    int languageNumber() const { return static_cast<int>(m_language); }
    /// An equal value does nothing; another is written to the settings, saved, then made
    /// the language of every text.
    void setLanguage(AppLanguage language);
    /// A number that names no language is ignored.
    void setLanguageNumber(int language);
    const QString& versionStatus() const { return m_versionStatus; }
    bool updateAvailable() const { return m_updateAvailable; }
    QString version() const;
    bool isReady() const;

    /// The sentence for an update check's answer, for a program running `running`.
    static QString statusFor(const std::optional<UpdateInfo>& answer, const QString& running);

Q_SIGNALS:
    void stockNameChanged();
    void themeChanged();
    void languageChanged();
    void versionStatusChanged();
    void updateAvailableChanged();
    void readyChanged();

private:
    QCoro::Task<void> checkVersionAsync();
    /// Opens the update dialog for the stored offer and ends when it closes; ends at once
    /// without one.
    QCoro::Task<void> installAsync();

    Logger m_log{QStringLiteral("Vexlane.App.ConnectionViewModel")};
    ISettingManager& m_settings;
    IUpdateService& m_updates;
    Loc& m_loc;
    Actions m_actions;
    QPointer<AppLifecycle> m_lifecycle;
    /// Cancelled when the view model goes: ends the check's waits.
    CancellationSource m_life;
    AppTheme m_theme = AppTheme::Dark;
    AppLanguage m_language = AppLanguage::English;
    QString m_versionStatus;
    bool m_updateAvailable = false;
    std::optional<UpdateInfo> m_update;
};

/// A view model over the container's settings, update service and localization, showing
/// updates through the process's window manager.
std::unique_ptr<ConnectionViewModel> makeViewModel(AppServices& services,
                                                   std::type_identity<ConnectionViewModel>);

} // namespace vexlane
