#pragma once

#include <vector>

#include <QPointer>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include "app/mvvm/ObjectListModel.h"
#include "app/windows/ladder/FlickableScroll.h"
#include "app/windows/ladder/LadderPriceRow.h"

class QAbstractItemModel;
class QPainter;

namespace vexlane {

class ThemeRegistry;

/// The narrow strip beside a ladder table (QML `LadderMapView`) that shows the whole ladder
/// at once: a band per rung in the colour of the side with more depth there (the back
/// colour on a tie, nothing without depth) and a thumb over the part of the ladder in view.
/// Pressing anywhere scrolls the table: in the thumb it drags the thumb from where it was
/// taken, elsewhere the thumb jumps to centre on the pointer. It replaces the table's
/// scroll bar. Redraws when the rungs or the followed list's scroll change, when a new
/// revision changes a band, and on a theme switch. UI thread only.
class LadderMapView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    /// The rungs in the ladder's order (an outcome column's rows); null: no bands.
    Q_PROPERTY(QAbstractItemModel* rows READ rows WRITE setRows NOTIFY rowsChanged)
    /// Goes up when the book changed; a change that leaves every band as drawn draws nothing.
    Q_PROPERTY(int revision READ revision WRITE setRevision NOTIFY revisionChanged)
    /// The table's list whose scroll the map shows and moves; null: no thumb.
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)

public:
    /// The shortest thumb.
    static constexpr double kMinThumb = 12;

    /// The thumb of a list `viewport` high over content `extent` high at `offset`, on a
    /// map `width` × `height`; empty when the content fits or the viewport is empty.
    static QRectF thumb(double offset, double extent, double viewport, double width, double height);
    /// The offset that puts the thumb's top at `y`, pinned to the ends of the scroll.
    static double offsetFor(double y, double extent, double viewport, double height);
    /// Draws the map of `rows` (null: background only) with `thumb` on a `size` area.
    static void paintMap(QPainter& painter, QSizeF size,
                         const ObjectListModel<LadderPriceRow>* rows, const QRectF& thumb,
                         const ThemeRegistry& theme);

    explicit LadderMapView(QQuickItem* parent = nullptr);

    QAbstractItemModel* rows() const { return m_rowsModel; }
    void setRows(QAbstractItemModel* rows);
    int revision() const { return m_revision; }
    void setRevision(int revision);
    QQuickItem* view() const { return m_scroll.view(); }
    void setView(QQuickItem* view);

    /// A list is followed, and its content is taller than its visible height.
    bool canScroll() const { return m_scroll.canScroll(); }
    /// The thumb now.
    QRectF thumb() const;
    /// Scrolls the list so that the thumb's top lands at `y`.
    void scrollTo(double y);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void rowsChanged();
    void revisionChanged();
    void viewChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QPointer<QAbstractItemModel> m_rowsModel;
    const ObjectListModel<LadderPriceRow>* m_rows = nullptr;
    int m_revision = 0;
    /// The band of each rung as last drawn, and the bands now, kept to reuse their storage.
    std::vector<quint8> m_drawnBands;
    std::vector<quint8> m_bands;
    FlickableScroll m_scroll;
    /// From the thumb's top to the pointer, while dragging.
    double m_grab = 0;
    bool m_dragging = false;
};

} // namespace vexlane
