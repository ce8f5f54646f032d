#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "app/windows/ladder/FlickableScroll.h"

namespace vexlane {

/// Keeps a ladder table's list on whole rungs and centres it on its anchor rung (QML
/// `LadderScroll`, declared inside the table):
/// - each change of `anchorRow` centres that rung: up to 25 attempts, each a queued call
///   after the previous one, until the list has a height, rows that do not all fit and the
///   rung; a rung more than one row away from the centre glides there (LadderGlide);
/// - so does a list whose rows were replaced (a new model, or its reset), even when the
///   anchor keeps its row number: the new rows start at the top of the list;
/// - a scroll that comes to rest (a wheel, key or scroll-bar move, or the end of a drag or
///   flick) is moved to the nearest whole row, except while the list glides.
/// Every rung is kRowHeight high. UI thread only.
class LadderScroll : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The table's list (a ListView).
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)
    /// The row to keep centred; -1 for none.
    Q_PROPERTY(int anchorRow READ anchorRow WRITE setAnchorRow NOTIFY anchorRowChanged)

public:
    static constexpr double kRowHeight = 20;
    static constexpr int kAttempts = 25;
    /// A rung this close to its centred offset is left where it is.
    static constexpr double kDeadBand = 20;
    static constexpr double kTolerance = 0.01;

    /// `y` on the nearest whole row (a tie to the even row), not below 0 and, when
    /// `greatest` is above 0, not above the last whole-row offset up to `greatest`.
    static double snap(double y, double greatest);

    /// What one centring attempt does.
    struct Centring {
        enum Kind {
            Wait,  ///< not ready (no height, everything fits, no such row): try again
            Stay,  ///< the rung is within one row of the centre already
            Glide, ///< glide to `target`
        };
        Kind kind = Wait;
        double target = 0;
    };
    /// Centring row `index` of `count` (-1: unknown, any index inside the extent) at scroll
    /// `offset` in a list `viewport` high with content `extent` high.
    static Centring centring(int index, int count, double offset, double viewport, double extent);

    explicit LadderScroll(QObject* parent = nullptr);

    QQuickItem* view() const { return m_scroll.view(); }
    void setView(QQuickItem* view);
    int anchorRow() const { return m_anchorRow; }
    void setAnchorRow(int row);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void viewChanged();
    void anchorRowChanged();

private Q_SLOTS:
    void onOffsetChanged();
    void onMovementEnded();
    void onModelChanged();
    void onRowsReplaced();

private:
    void center(quint64 generation, int attemptsLeft);
    void attempt(quint64 generation, int attemptsLeft);
    void keepRowsWhole();

    FlickableScroll m_scroll;
    /// The list's rows, followed for their resets.
    QPointer<QObject> m_model;
    int m_anchorRow = -1;
    /// Counts anchor changes: an attempt of an older anchor stops.
    quint64 m_generation = 0;
    bool m_complete = false;
};

} // namespace vexlane
