#pragma once

#include <memory>

#include <QColor>
#include <QFuture>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QSvgRenderer;

namespace vexlane {

/// Base of the items that draw one SVG document scaled to fit their box (aspect kept,
/// centred). Without a document they draw nothing.
class SvgIconItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit SvgIconItem(QQuickItem* parent = nullptr);
    ~SvgIconItem() override;

    void paint(QPainter* painter) override;

protected:
    /// Replaces the drawn document; an empty or unreadable one clears the item. Returns
    /// whether a document is drawn.
    bool setDocument(const QByteArray& svg);
    /// Replaces the drawn document by `svg` read on a pool thread: the call returns at once,
    /// and whatever needs the document (drawing, documentSize(), hasDocument()) waits for the
    /// read to end. For big documents, whose reading would hold up the UI thread. With a valid
    /// `aheadSize` the pool thread also draws the document fitted into that size (logical
    /// pixels, aspect kept) at `ratio` device pixels per pixel; while the item draws it at
    /// just that size and ratio it is drawn from that picture instead of from the document.
    void setDocumentAside(QByteArray svg, QSize aheadSize = {}, qreal ratio = 1);
    /// Whether a document is drawn.
    bool hasDocument() const;
    /// The drawn document's own size (its view box); empty without one.
    QSizeF documentSize() const;
    /// The opacity the document is drawn with (a colour's alpha).
    void setDrawOpacity(qreal opacity);

private:
    /// Takes the document of a read begun by setDocumentAside(), waiting for its end.
    void settle() const;

    /// What a read on the pool thread gives: the document and, if asked for, its picture.
    struct Read {
        std::unique_ptr<QSvgRenderer> renderer;
        QImage ahead;
    };

    mutable std::unique_ptr<QSvgRenderer> m_renderer;
    mutable QImage m_ahead;
    mutable QFuture<Read> m_reading;
    qreal m_opacity = 1;
};

/// Base of the icons named by a kind and drawn in one colour: while `color` is unset they
/// follow the theme's main text colour, also across a variant switch.
class TintedIconItem : public SvgIconItem {
    Q_OBJECT
    QML_ANONYMOUS
    /// Name of the icon.
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    /// Colour of the icon; unset (or reset) follows the theme's main text colour.
    Q_PROPERTY(QColor color READ color WRITE setColor RESET resetColor NOTIFY colorChanged)

public:
    explicit TintedIconItem(QQuickItem* parent = nullptr);

    QString kind() const { return m_kind; }
    void setKind(const QString& kind);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    void resetColor();

Q_SIGNALS:
    void kindChanged();
    void colorChanged();

protected:
    /// The document of the current kind drawn in `svgColour` ("#rrggbb"); empty
    /// for a kind that draws nothing.
    virtual QByteArray document(const QByteArray& svgColour) const = 0;
    /// Builds the drawn document again (after a property of the derived item changed). While
    /// the item is being made or is hidden this only marks it: the document is built once,
    /// when the item is complete and shown, not for every property QML sets on the way.
    void rebuild();

    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void build();

    QString m_kind;
    QColor m_color;
    bool m_stale = false;
};

} // namespace vexlane
