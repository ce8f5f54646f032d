/*
 * Paints a whole ladder squeezed into the item's height, with coloured bands for rungs that have
 * depth and a thumb for the part in view; pressing or dragging scrolls the table. Rungs come from
 * the rows model and the scroll state from the followed view, both read anew at each paint. The
 * static thumb and offsetFor convert between scroll offset and map position in opposite
 * directions, so painting and dragging agree.
 */
#include "app/windows/ladder/LadderMapView.h"

#include <algorithm>

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include "base/SetIfChanged.h"
#include "themes/ThemeRegistry.h"

namespace vexlane {

namespace {

using namespace Qt::StringLiterals;

/// The band of a rung: none without depth, else the side with more (the back on a tie).
enum class Band { None, Back, Lay };

// With depth on at least one side, the larger size is a positive one: back 0 and lay 5 give Lay, 5
// and 5 give Back.
Band bandOf(const LadderPriceRow& rung)
{
    const Decimal& back = rung.backSize();
    const Decimal& lay = rung.laySize();
    if (back.sign() <= 0 && lay.sign() <= 0)
        return Band::None;
    return lay > back ? Band::Lay : Band::Back;
}

/// The bands of `rows` into `out`; empty without rows.
void bandsOf(const ObjectListModel<LadderPriceRow>* rows, std::vector<quint8>& out)
{
    const int n = rows ? rows->count() : 0;
    out.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        out[size_t(i)] = quint8(bandOf(rows->at(i)));
}

} // namespace

QRectF LadderMapView::thumb(double offset, double extent, double viewport, double width,
                            double height)
{
    // The negated form also returns no thumb for NaN sizes.
    if (!(viewport > 0 && extent > viewport))
        return {};
    const double h = std::max(kMinThumb, viewport / extent * height);
    // The thumb travels height - h, not height, so at the largest offset it ends at the bottom
    // edge even when kMinThumb enlarged it. With extent 1000, viewport 250, height 200 and no
    // enlarging, h is 50 and offset 375 gives top 375 / 750 * 150 = 75.
    const double travel = extent - viewport;
    const double top = travel > 0 ? offset / travel * (height - h) : 0;
    return {0, top, width, h};
}

double LadderMapView::offsetFor(double y, double extent, double viewport, double height)
{
    if (!(viewport > 0 && extent > viewport))
        return 0;
    // `y` is the thumb's top edge. Only the thumb's height matters here, so offset and width are
    // passed as 0. With the numbers used in thumb, y 75 gives 750 * 75 / 150 = 375.
    const double travel = height - thumb(0, extent, viewport, 0, height).height();
    if (travel <= 0)
        return 0;
    return (extent - viewport) * std::clamp(y / travel, 0.0, 1.0);
}

void LadderMapView::paintMap(QPainter& painter, QSizeF size,
                             const ObjectListModel<LadderPriceRow>* rows, const QRectF& thumb,
                             const ThemeRegistry& theme)
{
    const double w = size.width();
    const double h = size.height();
    if (h <= 0)
        return;
    painter.fillRect(QRectF(0, 0, w, h), theme.color(u"Ladder.RowBg"));
    const int n = rows ? rows->count() : 0;
    if (n > 0) {
        // Indexed by Band, so the order must follow the enum; the entry for None is never painted.
        const QColor colours[] = {QColor(), theme.color(u"Ladder.BackBar"),
                                  theme.color(u"Ladder.LayBar")};
        const double band = h / n;
        // Neighbouring rungs of one colour are filled as one rectangle.
        int from = 0;
        Band run = bandOf(rows->at(0));
        // One step past the last rung closes the final run: for Back, Back, Lay, i = 2 fills rungs
        // 0 and 1 and i = 3 fills rung 2.
        for (int i = 1; i <= n; ++i) {
            const Band next = i < n ? bandOf(rows->at(i)) : Band::None;
            if (i < n && next == run)
                continue;
            if (run != Band::None)
                painter.fillRect(QRectF(0, from * band, w, (i - from) * band), colours[int(run)]);
            from = i;
            run = next;
        }
    }
    if (thumb.height() > 0) {
        painter.fillRect(thumb, theme.color(u"Ladder.CellHover"));
        painter.setPen(QPen(theme.color(u"Ladder.GridLine"), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(thumb.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

LadderMapView::LadderMapView(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::AllButtons);
    // The theme's colours are read at every paint: a variant switch only needs one.
    connect(&ThemeRegistry::instance(), &ThemeRegistry::variantChanged, this, [this] { update(); });
}

void LadderMapView::setRows(QAbstractItemModel* rows)
{
    if (rows == m_rowsModel)
        return;
    if (m_rowsModel)
        disconnect(m_rowsModel, nullptr, this, nullptr);
    m_rowsModel = rows;
    // Null for a model of another type, which then draws no bands.
    m_rows = dynamic_cast<const ObjectListModel<LadderPriceRow>*>(rows);
    if (rows) {
        // The book's changes come with the revision; a new set of rungs with these.
        connect(rows, &QAbstractItemModel::modelReset, this, [this] { update(); });
        connect(rows, &QAbstractItemModel::rowsInserted, this, [this] { update(); });
        connect(rows, &QAbstractItemModel::rowsRemoved, this, [this] { update(); });
    }
    Q_EMIT rowsChanged();
    update();
}

void LadderMapView::setRevision(int revision)
{
    if (!setIfChanged(m_revision, revision))
        return;
    Q_EMIT revisionChanged();
    // Sizes change far more often than the side with more depth: most changes draw nothing.
    bandsOf(m_rowsModel ? m_rows : nullptr, m_bands);
    // Compared with the bands last painted: a back size going from 10 to 12 against a lay size of
    // 8 stays Back and draws nothing.
    if (m_bands != m_drawnBands)
        update();
}

void LadderMapView::setView(QQuickItem* view)
{
    if (view == m_scroll.view())
        return;
    m_scroll.follow(view, this, SLOT(update()));
    if (view)
        setCursor(Qt::PointingHandCursor);
    Q_EMIT viewChanged();
    update();
}

QRectF LadderMapView::thumb() const
{
    return thumb(m_scroll.offset(), m_scroll.extent(), m_scroll.viewport(), width(), height());
}

void LadderMapView::scrollTo(double y)
{
    if (!canScroll())
        return;
    m_scroll.setOffset(offsetFor(y, m_scroll.extent(), m_scroll.viewport(), height()));
}

void LadderMapView::paint(QPainter* painter)
{
    bandsOf(m_rowsModel ? m_rows : nullptr, m_drawnBands);
    paintMap(*painter, size(), m_rowsModel ? m_rows : nullptr, thumb(), ThemeRegistry::instance());
}

void LadderMapView::mousePressEvent(QMouseEvent* event)
{
    if (!canScroll()) {
        event->ignore();
        return;
    }
    const double p = event->position().y();
    const QRectF t = thumb();
    // On the thumb, the grabbed point stays under the pointer; elsewhere the thumb is centred on
    // it. With a thumb from 75 to 125, a press at 90 keeps 15 and scrolls nowhere, while one at
    // 160 moves the top to 135.
    m_grab = p >= t.top() && p <= t.bottom() ? p - t.top() : t.height() / 2;
    m_dragging = true;
    event->accept(); // the accepted press keeps the mouse for the drag
    scrollTo(p - m_grab);
}

void LadderMapView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    scrollTo(event->position().y() - m_grab);
    event->accept();
}

void LadderMapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    m_dragging = false;
    ungrabMouse();
    event->accept();
}

void LadderMapView::mouseUngrabEvent()
{
    // A grab taken away brings no release event, so the drag has to end here too.
    m_dragging = false;
}

void LadderMapView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

} // namespace vexlane
