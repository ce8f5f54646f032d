/*
 * Loads QML for tests, shows it in a window and gives back its picture, along with helpers that
 * find items and compare pixels. The load functions pass through finish(), which replaces the
 * previous root, so one harness holds one root at a time. Errors and engine warnings gather in a
 * shared list instead of being printed. A null result means the load failed, and the list says
 * why.
 */
#include "common/QmlHarness.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include "common/TestSupport.h"

namespace vexlane::test {

QmlHarness::QmlHarness()
{
    // The software scene graph: the same pixels on every machine, no GPU needed. It only
    // takes effect before the process's first window, so every harness asks for it.
    if (QQuickWindow::sceneGraphBackend() != QLatin1StringView("software"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The program's base style; it can be chosen only once, before any QML loads.
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        return true;
    }();
    Q_UNUSED(styled);
    m_engine = std::make_unique<QQmlEngine>();
    // Qt 6.4 does not look for modules in the resources by itself.
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_engine->setOutputWarningsToStandardError(false);
    // The lambda uses this, which holds because the destructor destroys the engine, and with it
    // the connection, while the warnings list still exists.
    QObject::connect(m_engine.get(), &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
        for (const QQmlError& e : list)
            m_warnings.append(e.toString());
    });
}

QmlHarness::~QmlHarness()
{
    // The order matters: the root goes before the window that shows it, and both go before the
    // engine its QML runs in.
    m_root.reset();
    m_ownWindow.reset();
    m_engine.reset();
}

QQmlEngine& QmlHarness::engine()
{
    return *m_engine;
}

QObject* QmlHarness::load(const QUrl& url, const QVariantMap& properties)
{
    QQmlComponent component(m_engine.get(), url, QQmlComponent::PreferSynchronous);
    return finish(component, properties);
}

QObject* QmlHarness::loadText(const QByteArray& qml, const QVariantMap& properties, const QUrl& url)
{
    QQmlComponent component(m_engine.get());
    // The url is the base for relative imports and file names in the text.
    component.setData(qml, url);
    return finish(component, properties);
}

// Creates no object, so the current root stays. The list of warnings is not emptied first: one
// left from an earlier load on this harness also makes the result false.
bool QmlHarness::compile(const QUrl& url)
{
    QQmlComponent component(m_engine.get(), url, QQmlComponent::PreferSynchronous);
    spinUntil([&] { return !component.isLoading(); });
    for (const QQmlError& e : component.errors())
        m_warnings.append(e.toString());
    return component.isReady() && m_warnings.isEmpty();
}

QObject* QmlHarness::finish(QQmlComponent& component, const QVariantMap& properties)
{
    // The old root goes even if the new load then fails, so a pointer from an earlier load must
    // not be used after this.
    m_root.reset();
    m_ownWindow.reset();
    spinUntil([&] { return !component.isLoading(); });
    if (!component.isReady()) {
        for (const QQmlError& e : component.errors())
            m_warnings.append(e.toString());
        return nullptr;
    }
    // An item root goes into its window before it completes, so that what it does on
    // completion (opening a pop-up) already has a window.
    QObject* root = component.beginCreate(m_engine->rootContext());
    if (!root) {
        for (const QQmlError& e : component.errors())
            m_warnings.append(e.toString());
        return nullptr;
    }
    // beginCreate() hands the object to the caller. Held here at once, it is freed on each later
    // way out.
    m_root.reset(root);
    // Must come between beginCreate() and completeCreate(), so that bindings and completion
    // handlers already see these values.
    component.setInitialProperties(root, properties);
    auto* item = qobject_cast<QQuickItem*>(root);
    if (item) {
        m_ownWindow = std::make_unique<QQuickWindow>();
        // Sets the visual parent only; m_root remains the owner, and the window does not delete
        // the item.
        item->setParentItem(m_ownWindow->contentItem());
    }
    component.completeCreate();
    if (component.isError()) {
        for (const QQmlError& e : component.errors())
            m_warnings.append(e.toString());
        m_root.reset();
        m_ownWindow.reset();
        return nullptr;
    }
    if (item) {
        // Read only now, as the implicit size may come from bindings that run on completion. An
        // item without one gets a 1 by 1 window.
        m_ownWindow->resize(qMax(1, qRound(item->implicitWidth())),
                            qMax(1, qRound(item->implicitHeight())));
    }
    QCoreApplication::processEvents();
    return root;
}

QQuickWindow* QmlHarness::window() const
{
    if (m_ownWindow)
        return m_ownWindow.get();
    // The root may itself be a window. For any other object, or with nothing loaded, this is null.
    return qobject_cast<QQuickWindow*>(m_root.get());
}

QImage QmlHarness::grab(QSize size)
{
    QQuickWindow* w = window();
    if (!w)
        return {};
    w->resize(size);
    // The item does not follow its window's size, so it is resized as well; otherwise the picture
    // could show it small on an empty background.
    if (m_ownWindow) {
        if (auto* item = qobject_cast<QQuickItem*>(m_root.get()))
            item->setSize(size);
    }
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        return {};
    QCoreApplication::processEvents();
    return w->grabWindow();
}

namespace {

void collectVisible(QQuickItem* item, const QString& name, QList<QQuickItem*>& out)
{
    // isVisible() also takes the parents into account, so an item inside a hidden one is not
    // collected.
    if (item->objectName() == name && item->isVisible())
        out.append(item);
    for (QQuickItem* child : item->childItems())
        collectVisible(child, name, out);
}

} // namespace

// Searches depth first, a parent before its children, and returns the first match whether visible
// or not.
QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

QList<QQuickItem*> visibleItemsNamed(QObject* root, const QString& name)
{
    QList<QQuickItem*> out;
    if (auto* item = qobject_cast<QQuickItem*>(root))
        collectVisible(item, name, out);
    return out;
}

// A null image counts as one colour, so a test that expects something drawn also fails when the
// grab itself failed.
bool isOneColour(const QImage& image)
{
    if (image.isNull())
        return true;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = argb.pixel(0, 0);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (line[x] != first)
                return false;
        }
    }
    return true;
}

int countPixels(const QImage& image, const QColor& colour, int tolerance)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = line[x];
            // The tolerance applies to each channel and includes its limits: with 2, a red of 100
            // matches 98 to 102. Alpha is not compared.
            if (qAbs(qRed(p) - colour.red()) <= tolerance &&
                qAbs(qGreen(p) - colour.green()) <= tolerance &&
                qAbs(qBlue(p) - colour.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

} // namespace vexlane::test
