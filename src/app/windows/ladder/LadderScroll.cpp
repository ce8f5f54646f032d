/*
 * Moves a list's offset to centre the anchor rung and to keep whole rows at rest. Centring is a
 * chain of queued attempts, each carrying the generation it began under; a new anchor or replaced
 * rows raise that number, which ends the older chain. No chain starts before componentComplete().
 * Both jobs use snap(), so a glide's target is already a whole-row offset.
 */
#include "app/windows/ladder/LadderScroll.h"

#include <cmath>

#include <QAbstractItemModel>

#include "app/mvvm/PostToUi.h"
#include "app/windows/ladder/LadderGlide.h"
#include "base/SetIfChanged.h"

namespace vexlane {

double LadderScroll::snap(double y, double greatest)
{
    // 30 is 1.5 rows and goes to 40; 50 is 2.5 rows and goes to 40 too.
    double r = kRowHeight * std::nearbyint(y / kRowHeight); // ties to even by default
    if (r < 0)
        r = 0;
    // With `greatest` 390, a `y` of 390 rounds to 400 and is brought back to 380.
    if (greatest > 0 && r > greatest)
        r = kRowHeight * std::floor(greatest / kRowHeight);
    return r;
}

LadderScroll::Centring LadderScroll::centring(int index, int count, double offset, double viewport,
                                              double extent)
{
    const bool known = count >= 0 ? index < count : index * kRowHeight < extent;
    // Written as a negation so that a NaN height also waits.
    if (!(viewport > 0 && viewport < extent) || index < 0 || !known)
        return {};
    // Row 30 in a list 400 high over 2000: 600 - 200 + 10 = 410, snapped to 400. An offset of 420
    // then stays, 421 glides.
    const double target =
        snap(index * kRowHeight - viewport / 2 + kRowHeight / 2, extent - viewport);
    if (std::abs(offset - target) <= kDeadBand)
        return {Centring::Stay, target};
    return {Centring::Glide, target};
}

LadderScroll::LadderScroll(QObject* parent) : QObject(parent) {}

void LadderScroll::setView(QQuickItem* view)
{
    if (view == m_scroll.view())
        return;
    m_scroll.follow(view, this, SLOT(onOffsetChanged()));
    // Connected by name, since QQuickItem itself declares neither signal.
    if (view) {
        connect(view, SIGNAL(movementEnded()), this, SLOT(onMovementEnded()));
        connect(view, SIGNAL(modelChanged()), this, SLOT(onModelChanged()));
    }
    onModelChanged();
    Q_EMIT viewChanged();
}

void LadderScroll::setAnchorRow(int row)
{
    if (!setIfChanged(m_anchorRow, row))
        return;
    // Raised before anything is queued, so that attempts still waiting for the old anchor stop.
    ++m_generation;
    Q_EMIT anchorRowChanged();
    if (m_complete)
        center(m_generation, kAttempts);
}

void LadderScroll::onModelChanged()
{
    QObject* model = nullptr;
    if (QQuickItem* view = m_scroll.view())
        model = view->property("model").value<QObject*>();
    if (model == m_model)
        return;
    // Without this, a reset of the former model would still restart the centring.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (auto* rows = qobject_cast<QAbstractItemModel*>(model))
        connect(rows, &QAbstractItemModel::modelReset, this, &LadderScroll::onRowsReplaced);
    onRowsReplaced();
}

void LadderScroll::onRowsReplaced()
{
    // Another runner's rungs, or a new tick ladder: the list shows its top, wherever the
    // anchor is.
    ++m_generation;
    if (m_complete)
        center(m_generation, kAttempts);
}

void LadderScroll::componentComplete()
{
    m_complete = true;
    // A table made with its anchor already set centres once it has been laid out.
    center(m_generation, kAttempts);
}

void LadderScroll::center(quint64 generation, int attemptsLeft)
{
    if (m_anchorRow < 0 || attemptsLeft <= 0)
        return;
    postToUi(this, [this, generation, attemptsLeft] { attempt(generation, attemptsLeft); });
}

void LadderScroll::attempt(quint64 generation, int attemptsLeft)
{
    if (generation != m_generation)
        return; // a newer anchor has its own attempts
    if (QQuickItem* view = m_scroll.view()) {
        view->ensurePolished(); // the rows laid out as they will be drawn
        const Centring c = centring(m_anchorRow, m_scroll.count(), m_scroll.offset(),
                                    m_scroll.viewport(), m_scroll.extent());
        if (c.kind == Centring::Stay)
            return;
        if (c.kind == Centring::Glide) {
            LadderGlide::instance().start(view, c.target);
            return;
        }
    }
    // Reached without a view or while the list is not ready; each pass uses up one attempt, so the
    // chain ends.
    center(generation, attemptsLeft - 1);
}

void LadderScroll::onOffsetChanged()
{
    // While the user drags or a flick settles, the offset is left alone until it ends.
    if (!m_scroll.isMoving())
        keepRowsWhole();
}

void LadderScroll::onMovementEnded()
{
    keepRowsWhole();
}

void LadderScroll::keepRowsWhole()
{
    QQuickItem* view = m_scroll.view();
    // A glide passes through offsets between rows, and snapping them would fight it.
    if (!view || LadderGlide::instance().isGliding(view))
        return;
    const double offset = m_scroll.offset();
    const double snapped = snap(offset, m_scroll.extent() - m_scroll.viewport());
    // Snapping a whole-row offset gives it back, so a write that returns through onOffsetChanged()
    // causes no further one.
    if (std::abs(offset - snapped) > kTolerance)
        m_scroll.setOffset(snapped);
}

} // namespace vexlane
