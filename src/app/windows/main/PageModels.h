#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "themes/toast/NotificationRelay.h"

class QQmlEngine;
class QJSEngine;

namespace vexlane {

class AppServices;

/// Makes the view models of the main view's pages (the market browsers, the favourites
/// list) for QML, which makes no models itself. A page is named after its QML file without
/// "View.qml" ("PolymarketMarkets" for PolymarketMarketsView.qml); its model is made through
/// the service container with the page's notification relay as its toast host. QML reaches
/// it as the singleton `PageModels`; `PageLoader.qml` is its one user. UI thread only.
class PageModels : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PageModels(AppServices& services, QObject* parent = nullptr);

    /// The QML engine's instance, on the process's container.
    static PageModels* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    /// Whether `page` has a view model to make (a note page such as NoMarkets has none).
    Q_INVOKABLE static bool has(const QString& page);

    /// A new view model for `page`, its toasts to `relay`, owned by `owner` (the item that
    /// holds the page, so the model goes with it). Null for a page without a model, and
    /// when making it failed (logged).
    Q_INVOKABLE QObject* create(const QString& page, vexlane::NotificationRelay* relay,
                                QObject* owner);
    /// Ends a model made by create() once control returns to the event loop.
    Q_INVOKABLE static void release(QObject* model);

private:
    AppServices& m_services;
};

} // namespace vexlane
