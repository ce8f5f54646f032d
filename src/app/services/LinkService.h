#pragma once

#include <QMetaObject>
#include <QPointer>

#include "app/services/ILinkService.h"
#include "base/Logger.h"
#include "stock/IStock.h"

namespace vexlane {

class StockSession;

/// Follows the link state of the session's current adapter. The followed adapter is held
/// weakly and let go when the session closes, so a closed adapter is never touched.
class LinkService final : public ILinkService {
    Q_OBJECT

public:
    /// `session` must outlive the service.
    LinkService(StockSession& session, Logger logger, QObject* parent = nullptr);
    ~LinkService() override;

    StockLink state() const override;
    void watch() override;

private:
    void onLink(StockLink link);
    void unhook();
    QString stockName() const;

    StockSession& m_session;
    Logger m_logger;
    /// Whether an adapter is followed; it stays set when that adapter has gone, so the next
    /// watch() tells the change.
    bool m_watching = false;
    QPointer<IStock> m_watched;
    QMetaObject::Connection m_linkConnection;
};

} // namespace vexlane
