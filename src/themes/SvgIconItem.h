#pragma once

#include <memory>

#include <QColor>
#include <QQuickPaintedItem>

class QSvgRenderer;

namespace vexlane {

/// Base of the items that draw one SVG document scaled to fit their box (aspect kept,
/// centred). Without a document they draw nothing.
class SvgIconItem : public QQuickPaintedItem {
    Q_OBJECT

public:
    explicit SvgIconItem(QQuickItem* parent = nullptr);
    ~SvgIconItem() override;

    void paint(QPainter* painter) override;

protected:
    /// Replaces the drawn document; an empty or unreadable one clears the item. Returns
    /// whether a document is drawn.
    bool setDocument(const QByteArray& svg);
    /// The drawn document's own size (its view box); empty without one.
    QSizeF documentSize() const;
    /// The opacity the document is drawn with (a colour's alpha).
    void setDrawOpacity(qreal opacity);
    /// The colour `color` stands for: the theme's main text colour while it is unset.
    static QColor themedColor(const QColor& color);
    /// "#rrggbb" of a colour, the form SVG attributes take.
    static QByteArray svgColor(const QColor& color);

private:
    std::unique_ptr<QSvgRenderer> m_renderer;
    qreal m_opacity = 1;
};

} // namespace vexlane
