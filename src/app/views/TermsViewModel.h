#pragma once

#include <optional>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "app/mvvm/AsyncCommand.h"
#include "app/mvvm/RelayCommand.h"
#include "app/services/ITermsService.h"

namespace vexlane {

class Clock;
class ISettingManager;

/// What the terms window shows and does: the terms (fetched here when the gate has none),
/// how far they were read, the acceptance box, and the user's answer. UI thread only.
class TermsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the terms gate")
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    /// "Last updated: " and the revision label.
    Q_PROPERTY(QString revision READ revision NOTIFY revisionChanged)
    /// The failure text; empty when nothing failed.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool accepted READ accepted WRITE setAccepted NOTIFY acceptedChanged)
    Q_PROPERTY(bool reachedEnd READ reachedEnd NOTIFY reachedEndChanged)
    Q_PROPERTY(bool scrollable READ scrollable NOTIFY scrollableChanged)
    Q_PROPERTY(double scrollProgress READ scrollProgress NOTIFY scrollProgressChanged)
    /// The box may be ticked: the end was seen and nothing is loading.
    Q_PROPERTY(bool canTick READ canTick NOTIFY canTickChanged)
    Q_PROPERTY(AsyncCommand* retryCommand READ retryCommand CONSTANT)
    Q_PROPERTY(RelayCommand* acceptCommand READ acceptCommand CONSTANT)
    Q_PROPERTY(RelayCommand* declineCommand READ declineCommand CONSTANT)

public:
    /// `terms`: the terms the gate already fetched, shown at once; none to fetch them on
    /// loadAsync(). `clock` stamps the acceptance (none: the system clock).
    TermsViewModel(ITermsService& service, ISettingManager& settings,
                   std::optional<TermsInfo> terms = std::nullopt, Clock* clock = nullptr,
                   QObject* parent = nullptr);
    ~TermsViewModel() override;

    const QString& text() const { return m_text; }
    const QString& revision() const { return m_revision; }
    const QString& error() const { return m_error; }
    bool busy() const { return m_busy; }
    bool accepted() const { return m_accepted; }
    void setAccepted(bool accepted);
    bool reachedEnd() const { return m_reachedEnd; }
    bool scrollable() const { return m_scrollable; }
    double scrollProgress() const { return m_scrollProgress; }
    bool canTick() const { return m_reachedEnd && !m_busy; }
    const std::optional<TermsInfo>& terms() const { return m_terms; }
    AsyncCommand* retryCommand() const { return m_retry; }
    RelayCommand* acceptCommand() const { return m_accept; }
    RelayCommand* declineCommand() const { return m_decline; }

    /// Fetches the terms when none are held; never throws (a failure shows as `error`).
    QCoro::Task<void> loadAsync();
    /// Holds `terms` and shows them.
    void apply(const TermsInfo& terms);
    QCoro::Task<void> retry();
    /// With terms held: stores their revision and the UTC time as accepted, saves the
    /// settings and finishes with true. Without terms: nothing.
    void accept();
    /// Finishes with false.
    void decline();

    /// Follows the text's view: its height, the text's height and the scroll offset.
    Q_INVOKABLE void track(double viewport, double extent, double offset);

Q_SIGNALS:
    void textChanged();
    void revisionChanged();
    void errorChanged();
    void busyChanged();
    void acceptedChanged();
    void reachedEndChanged();
    void scrollableChanged();
    void scrollProgressChanged();
    void canTickChanged();
    /// The user's answer: true for accepted, false for declined.
    void finished(bool accepted);

private:
    void setText(const QString& text);
    void setRevision(const QString& revision);
    void setError(const QString& error);
    void setBusy(bool busy);
    void setReachedEnd(bool reached);
    void setScrollable(bool scrollable);
    void setScrollProgress(double progress);

    ITermsService& m_service;
    ISettingManager& m_settings;
    Clock& m_clock;
    std::optional<TermsInfo> m_terms;
    QString m_text;
    QString m_revision;
    QString m_error;
    bool m_busy = false;
    bool m_accepted = false;
    bool m_reachedEnd = false;
    bool m_scrollable = false;
    double m_scrollProgress = 0;
    AsyncCommand* m_retry;
    RelayCommand* m_accept;
    RelayCommand* m_decline;
};

} // namespace vexlane
