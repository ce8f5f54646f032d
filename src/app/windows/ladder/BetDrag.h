#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "app/windows/ladder/OutcomeLadderColumn.h"

class QQmlEngine;
class QJSEngine;

namespace vexlane {

/// Dragging an own order to another rung of its ladder (QML singleton `BetDrag`, fed by the
/// pointer events of the own-order badges). One drag at a time in the whole program:
/// - a left press on the badge of a rung with an own order makes that rung the candidate
///   (a press on the badge's cancel button never reaches here);
/// - once the pointer has moved 4 units from the press, the rung is marked moving and the
///   rung under the pointer, when it is another rung of the same table, as drop target;
/// - a release over another rung with a different price moves the order there (the back
///   order when the rung has both);
/// - every release, a lost pointer grab and the next press clear both marks.
/// Rungs are rows of the column's rows; -1 stands for "no rung" (outside the table).
/// UI thread only.
class BetDrag : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// A drag has started (the pointer left the press point by 4 units).
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)

public:
    /// The squared distance from the press point that starts a drag.
    static constexpr double kStartSquared = 16;

    /// The program's drag state.
    static BetDrag& instance();
    /// QML singleton factory: hands QML the program's state, which C++ keeps owning.
    static BetDrag* create(QQmlEngine* qml, QJSEngine* js);

    /// A press of `button` (a Qt::MouseButton) at `point` on the badge of rung `row` of
    /// `column`, in the badge's coordinates.
    Q_INVOKABLE void press(vexlane::OutcomeLadderColumn* column, int row, QPointF point,
                           int button);
    /// The pointer is at `point` (the badge's coordinates) over rung `rowUnder` of the
    /// badge's table.
    Q_INVOKABLE void move(QPointF point, int rowUnder);
    /// The button went up over rung `rowUnder` of the badge's table. WARNING: may replace
    /// a real order.
    Q_INVOKABLE void release(int rowUnder);
    /// Forgets the drag and clears its marks (the pointer grab was lost).
    Q_INVOKABLE void reset();

    bool dragging() const { return m_dragging; }
    /// The dragged rung; -1 without a candidate.
    int row() const { return m_row; }
    /// The rung marked as drop target; -1 for none.
    int target() const { return m_target; }

Q_SIGNALS:
    void draggingChanged();

private:
    explicit BetDrag(QObject* parent = nullptr);

    void highlight(int row);
    void setDragging(bool value);

    QPointer<OutcomeLadderColumn> m_column;
    QMetaObject::Connection m_resetHook;
    int m_row = -1;
    int m_target = -1;
    QPointF m_pressPoint;
    bool m_dragging = false;
};

} // namespace vexlane
