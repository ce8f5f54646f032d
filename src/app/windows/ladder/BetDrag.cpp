/*
 * Turns pointer events on an own order's badge into a move of that order. press picks the
 * candidate rung, move turns it into a drag and marks the rung under the pointer, and release
 * passes both rungs to the column's moveBet. Each step relies on the state the one before left,
 * and reset ends the drag by clearing its marks.
 */
#include "app/windows/ladder/BetDrag.h"

#include <QQmlEngine>

#include "base/SetIfChanged.h"

namespace vexlane {

BetDrag::BetDrag(QObject* parent) : QObject(parent) {}

BetDrag& BetDrag::instance()
{
    static BetDrag drag;
    return drag;
}

BetDrag* BetDrag::create(QQmlEngine* qml, QJSEngine* js)
{
    Q_UNUSED(qml);
    Q_UNUSED(js);
    BetDrag* drag = &instance();
    QQmlEngine::setObjectOwnership(drag, QQmlEngine::CppOwnership);
    return drag;
}

void BetDrag::press(OutcomeLadderColumn* column, int row, QPointF point, int button)
{
    if (button != Qt::LeftButton || !column || row < 0 || row >= column->rows().count())
        return;
    const LadderPriceRow& rung = column->rows().at(row);
    if (!rung.hasOwnBack() && !rung.hasOwnLay())
        return;
    reset();
    m_column = column;
    m_row = row;
    m_pressPoint = point;
    // New rungs make the row numbers of this drag meaningless.
    m_resetHook = connect(column->rowsModel(), &QAbstractItemModel::modelAboutToBeReset, this,
                          &BetDrag::reset);
}

void BetDrag::move(QPointF point, int rowUnder)
{
    if (!m_column || m_row < 0)
        return;
    if (!m_dragging) {
        const QPointF d = point - m_pressPoint;
        // Squared lengths are compared: a shift of (3, 2) gives 13 and waits, (3, 3) gives 18 and
        // starts the drag.
        if (d.x() * d.x() + d.y() * d.y() < kStartSquared)
            return;
        setDragging(true);
        m_column->rows().setIsMoving(m_row, true);
    }
    highlight(rowUnder);
}

void BetDrag::release(int rowUnder)
{
    // Copied first because reset clears the members. Without a started drag `to` is -1, so a plain
    // click moves nothing.
    const QPointer<OutcomeLadderColumn> column = m_column;
    const int from = m_row;
    const int to = m_dragging && column ? rowUnder : -1;
    reset();
    if (!column || from < 0 || to < 0 || to == from || to >= column->rows().count())
        return;
    if (column->rows().at(to).price() == column->rows().at(from).price())
        return;
    column->moveBet(from, to);
}

void BetDrag::reset()
{
    disconnect(m_resetHook);
    // The marks go while m_target and m_row still name their rungs; clearing the numbers first
    // would leave the marks showing.
    if (m_column) {
        m_column->rows().setIsDropTarget(m_target, false);
        m_column->rows().setIsMoving(m_row, false);
    }
    m_column = nullptr;
    m_row = -1;
    m_target = -1;
    setDragging(false);
}

void BetDrag::highlight(int row)
{
    if (row == m_row || row >= m_column->rows().count())
        row = -1; // the dragged rung is never its own target
    if (row == m_target)
        return;
    m_column->rows().setIsDropTarget(m_target, false);
    m_target = row;
    m_column->rows().setIsDropTarget(m_target, true);
}

void BetDrag::setDragging(bool value)
{
    if (!setIfChanged(m_dragging, value))
        return;
    Q_EMIT draggingChanged();
}

} // namespace vexlane
