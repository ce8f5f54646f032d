#pragma once

#include <memory>

#include <QColor>
#include <QImage>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

class QQmlComponent;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace vexlane::test {

/// Offscreen QML for tests: one engine with the program's import path whose warnings are
/// collected (not printed), the software scene graph, and grabbing of what was loaded.
/// A test asserts `warnings()` is empty after each load: any QML warning is a fault.
class QmlHarness {
public:
    QmlHarness();
    ~QmlHarness();
    QmlHarness(const QmlHarness&) = delete;
    QmlHarness& operator=(const QmlHarness&) = delete;

    QQmlEngine& engine();

    /// Creates the root object of `url` (a window, or an item placed in a window) with
    /// `properties` set before its bindings run, and waits until it has finished loading.
    /// Returns null when it cannot be created (the errors are in `warnings()`). The object
    /// lives until the next load or the harness's end.
    QObject* load(const QUrl& url, const QVariantMap& properties = {});
    /// The same for QML text (imports included), as if read from `url`.
    QObject* loadText(const QByteArray& qml, const QVariantMap& properties = {},
                      const QUrl& url = QUrl(QStringLiteral("qrc:/test/Inline.qml")));
    /// Compiles `url` without creating it: true when it is ready without warnings.
    bool compile(const QUrl& url);

    /// The window that shows the loaded root.
    QQuickWindow* window() const;
    /// Renders the loaded root at `size` (the window is resized to it) and returns the image.
    QImage grab(QSize size);

    const QStringList& warnings() const { return m_warnings; }
    QString warningText() const { return m_warnings.join(u'\n'); }
    void clearWarnings() { m_warnings.clear(); }

private:
    QObject* finish(QQmlComponent& component, const QVariantMap& properties);

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_ownWindow; // holds an item root
    std::unique_ptr<QObject> m_root;
    QStringList m_warnings;
};

/// The first item named `name` among `root` and its visual descendants (delegates included),
/// in tree order; null when there is none.
QQuickItem* findItem(QQuickItem* root, const QString& name);

/// Every visible item under `root` (itself included) whose object name is `name`, in tree
/// order.
QList<QQuickItem*> visibleItemsNamed(QObject* root, const QString& name);

/// Whether every pixel of `image` has one colour.
bool isOneColour(const QImage& image);
/// Pixels of `image` within `tolerance` (per channel) of `colour`.
int countPixels(const QImage& image, const QColor& colour, int tolerance = 0);

} // namespace vexlane::test
