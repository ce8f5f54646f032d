#pragma once

#include <QMetaProperty>
#include <QPointer>
#include <QQuickItem>

namespace vexlane {

/// The vertical scroll of a QML Flickable or ListView, read and moved through its
/// properties (their meta-properties are looked up once, when the view is set): offset is
/// `contentY` counted from `originY`, extent the content's height and viewport the view's
/// height. A null or destroyed view reads as all zeros and ignores moves.
class FlickableScroll {
public:
    FlickableScroll() = default;
    explicit FlickableScroll(QQuickItem* view) { setView(view); }

    void setView(QQuickItem* view)
    {
        m_view = view;
        if (!view)
            return;
        const QMetaObject* meta = view->metaObject();
        m_contentY = meta->property(meta->indexOfProperty("contentY"));
        m_originY = meta->property(meta->indexOfProperty("originY"));
        m_contentHeight = meta->property(meta->indexOfProperty("contentHeight"));
        m_moving = meta->property(meta->indexOfProperty("moving"));
        m_count = meta->property(meta->indexOfProperty("count"));
    }

    /// Sets the view and has `receiver`'s slot `onScroll` (a SLOT() text) called when the
    /// view's offset, extent or viewport changes; the old view no longer calls `receiver`.
    void follow(QQuickItem* view, QObject* receiver, const char* onScroll)
    {
        if (m_view)
            QObject::disconnect(m_view, nullptr, receiver, nullptr);
        setView(view);
        if (!view)
            return;
        // The list's own signals, reached by name: Flickable is not public API.
        QObject::connect(view, SIGNAL(contentYChanged()), receiver, onScroll);
        QObject::connect(view, SIGNAL(contentHeightChanged()), receiver, onScroll);
        QObject::connect(view, SIGNAL(heightChanged()), receiver, onScroll);
    }

    QQuickItem* view() const { return m_view; }

    double offset() const { return read(m_contentY) - read(m_originY); }
    double extent() const { return read(m_contentHeight); }
    double viewport() const { return m_view ? m_view->height() : 0.0; }
    /// Dragged or flicked by the user, or settling after it.
    bool isMoving() const { return m_view && m_moving.isValid() && m_moving.read(m_view).toBool(); }
    /// The rows of a ListView; -1 for a view without a count.
    int count() const { return m_view && m_count.isValid() ? m_count.read(m_view).toInt() : -1; }
    /// Whether the content is taller than a view that has a height.
    bool canScroll() const
    {
        const double v = viewport();
        return v > 0 && extent() > v;
    }

    void setOffset(double y)
    {
        if (m_view && m_contentY.isValid())
            m_contentY.write(m_view, y + read(m_originY));
    }

private:
    double read(const QMetaProperty& property) const
    {
        return m_view && property.isValid() ? property.read(m_view).toDouble() : 0.0;
    }

    QPointer<QQuickItem> m_view;
    QMetaProperty m_contentY;
    QMetaProperty m_originY;
    QMetaProperty m_contentHeight;
    QMetaProperty m_moving;
    QMetaProperty m_count;
};

} // namespace vexlane
