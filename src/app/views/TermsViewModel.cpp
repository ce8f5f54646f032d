/*
 * Loads the terms, follows the reading and records the answer. Terms come in through the
 * constructor or loadAsync(), and both pass them to apply(). The view reports its position to
 * track(), and the end having been seen, together with the busy flag, decides canTick. Accepting
 * writes to the settings before finished goes out, while declining stores nothing.
 */
#include "app/views/TermsViewModel.h"

#include <QPointer>

#include "app/localization/Loc.h"
#include "app/mvvm/AsyncCommand.h"
#include "app/mvvm/RelayCommand.h"
#include "app/settings/ISettingManager.h"
#include "app/views/TermsScroll.h"
#include "base/Logger.h"
#include "base/SetIfChanged.h"
#include "base/async/Clock.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

const Logger& termsLog()
{
    static const Logger instance(u"Vexlane.Program"_s);
    return instance;
}

} // namespace

TermsViewModel::TermsViewModel(ITermsService& service, ISettingManager& settings,
                               std::optional<TermsInfo> terms, Clock* clock, QObject* parent)
    : QObject(parent), m_service(service), m_settings(settings),
      m_clock(clock ? *clock : Clock::system()),
      m_retry(new AsyncCommand([this]() { return retry(); }, {}, this)),
      m_accept(new RelayCommand([this]() { accept(); }, {}, this)),
      m_decline(new RelayCommand([this]() { decline(); }, {}, this))
{
    if (terms)
        apply(*terms);
}

TermsViewModel::~TermsViewModel() = default;

void TermsViewModel::setAccepted(bool accepted)
{
    if (setIfChanged(m_accepted, accepted))
        Q_EMIT acceptedChanged();
}

QCoro::Task<void> TermsViewModel::loadAsync()
{
    // Checked before anything is reset, so a further load with terms held keeps the progress and
    // the tick.
    if (m_terms)
        co_return;
    setBusy(true);
    setError(QString());
    setAccepted(false);
    setReachedEnd(false);
    setScrollProgress(0);
    // The object may be destroyed while the fetch is awaited. Up to the check of self, the resumed
    // code, the catch block included, works on locals and statics and touches no member.
    QPointer<TermsViewModel> self(this);
    ITermsService& service = m_service;
    std::optional<TermsInfo> fetched;
    QString failure;
    try {
        QCoro::Task<TermsInfo> load = service.loadAsync();
        fetched = co_await std::move(load);
    } catch (const std::exception& e) {
        termsLog().warn(e, Loc::instance().t(u"Terms_LoadFailed_Title"_s));
        failure = Loc::instance().t(u"Terms_LoadFailed_Body"_s);
    }
    if (!self)
        co_return; // the window closed meanwhile
    if (fetched)
        apply(*fetched);
    else
        setError(failure);
    // Cleared last, so that the text or the error is in place when busyChanged goes out.
    setBusy(false);
}

void TermsViewModel::apply(const TermsInfo& terms)
{
    m_terms = terms;
    setText(terms.text);
    setRevision(u"Last updated: "_s + terms.revision);
}

QCoro::Task<void> TermsViewModel::retry()
{
    QCoro::Task<void> load = loadAsync();
    co_await std::move(load);
}

void TermsViewModel::accept()
{
    if (!m_terms)
        return;
    AppSettings& settings = m_settings.settings();
    // Takes the bare revision from the held terms, not m_revision, which carries the "Last
    // updated: " prefix.
    settings.acceptedTerms = m_terms->revision;
    settings.acceptedTermsAt = m_clock.utcNow().toUTC();
    // Comes before the signal: if saving throws, finished(true) is not emitted.
    m_settings.save();
    Q_EMIT finished(true);
}

void TermsViewModel::decline()
{
    Q_EMIT finished(false);
}

void TermsViewModel::track(double viewport, double extent, double offset)
{
    const std::optional<TermsScroll> state = TermsScroll::track(viewport, extent, offset);
    // Without a layout there is no position, so the last values stay.
    if (!state)
        return;
    setScrollable(state->scrollable);
    setScrollProgress(state->progress);
    // Only ever set here, not cleared: scrolling back up lowers the progress but leaves the box
    // tickable. A load that starts fetching resets it.
    if (state->reachedEnd)
        setReachedEnd(true);
}

void TermsViewModel::setText(const QString& text)
{
    if (setIfChanged(m_text, text))
        Q_EMIT textChanged();
}

void TermsViewModel::setRevision(const QString& revision)
{
    if (setIfChanged(m_revision, revision))
        Q_EMIT revisionChanged();
}

void TermsViewModel::setError(const QString& error)
{
    if (setIfChanged(m_error, error))
        Q_EMIT errorChanged();
}

void TermsViewModel::setBusy(bool busy)
{
    if (!setIfChanged(m_busy, busy))
        return;
    // canTick is computed from m_busy and m_reachedEnd, so the setter of either has to announce
    // it.
    Q_EMIT canTickChanged();
    Q_EMIT busyChanged();
}

void TermsViewModel::setReachedEnd(bool reached)
{
    if (!setIfChanged(m_reachedEnd, reached))
        return;
    Q_EMIT canTickChanged();
    Q_EMIT reachedEndChanged();
}

void TermsViewModel::setScrollable(bool scrollable)
{
    if (setIfChanged(m_scrollable, scrollable))
        Q_EMIT scrollableChanged();
}

void TermsViewModel::setScrollProgress(double progress)
{
    if (setIfChanged(m_scrollProgress, progress))
        Q_EMIT scrollProgressChanged();
}

} // namespace vexlane
