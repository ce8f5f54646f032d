#include "themes/LineIcon.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include "themes/ThemeRegistry.h"

namespace vexlane {

namespace {

using namespace Qt::StringLiterals;

struct IconSet {
    QStringList kinds;
    QHash<QString, QString> files;  // kind -> resource path
};

/// The manifest the vendoring script copied from: "<Kind> <file>" a line.
const IconSet& iconSet()
{
    static const IconSet set = [] {
        IconSet s;
        QFile manifest(u":/Vexlane/Themes/assets/lucide/manifest.txt"_s);
        if (!manifest.open(QIODevice::ReadOnly))
            return s;
        const QString text = QString::fromUtf8(manifest.readAll());
        for (QStringView line : QStringView(text).split(u'\n')) {
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            const auto words = line.split(u' ', Qt::SkipEmptyParts);
            if (words.size() != 2)
                continue;
            const QString kind = words[0].toString();
            s.kinds.append(kind);
            s.files.insert(kind, u":/Vexlane/Themes/assets/lucide/"_s + words[1].toString() + u".svg"_s);
        }
        return s;
    }();
    return set;
}

} // namespace

LineIcon::LineIcon(QQuickItem* parent) : SvgIconItem(parent)
{
    setImplicitSize(m_size, m_size);
    connect(&ThemeRegistry::instance(), &ThemeRegistry::variantChanged, this, [this] {
        if (!m_color.isValid())
            rebuild();
    });
}

QStringList LineIcon::kinds()
{
    return iconSet().kinds;
}

QByteArray LineIcon::source(const QString& kind)
{
    const QString path = iconSet().files.value(kind);
    if (path.isEmpty())
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void LineIcon::setKind(const QString& kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    rebuild();
    Q_EMIT kindChanged();
}

void LineIcon::setSize(qreal size)
{
    if (qFuzzyCompare(size, m_size))
        return;
    m_size = size;
    setImplicitSize(size, size);
    Q_EMIT sizeChanged();
}

void LineIcon::setStrokeWidth(qreal width)
{
    if (qFuzzyCompare(width, m_strokeWidth))
        return;
    m_strokeWidth = width;
    rebuild();
    Q_EMIT strokeWidthChanged();
}

void LineIcon::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    rebuild();
    Q_EMIT colorChanged();
}

void LineIcon::resetColor()
{
    setColor(QColor());
}

void LineIcon::rebuild()
{
    QByteArray svg = source(m_kind);
    if (svg.isEmpty()) {
        setDocument({});
        return;
    }
    const QColor c = themedColor(m_color);
    svg.replace("currentColor", svgColor(c));
    // The set draws with one stroke width given on its root element.
    static const QRegularExpression strokeWidth(uR"(stroke-width="[^"]*")"_s);
    const QString text = QString::fromUtf8(svg);
    const QRegularExpressionMatch m = strokeWidth.match(text);
    if (m.hasMatch()) {
        svg = (text.left(m.capturedStart()) + u"stroke-width=\""_s +
               QString::number(m_strokeWidth) + u"\""_s + text.mid(m.capturedEnd()))
                  .toUtf8();
    }
    setDrawOpacity(c.alphaF());
    setDocument(svg);
}

} // namespace vexlane
