#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include "OrdersRecords.h"
#include "app/services/AccountFixture.h"
#include "app/services/IBalanceService.h"
#include "app/services/MarketCatalog.h"
#include "app/services/PortfolioService.h"
#include "app/views/orders/OrdersSection.h"
#include "app/views/favourites/FavouriteFakes.h"
#include "app/views/markets/BrowserFakes.h"
#include "base/Error.h"
#include "base/Logger.h"

namespace vexlane::test {

/// A balance service that records its positions re-reads as "positions" in `journal` (the
/// journal the portfolio reads are written to as well) and throws when `failing` is set.
class RecordingBalance final : public IBalanceService {
public:
    explicit RecordingBalance(QStringList& journal) : m_journal(journal) {}

    void start() override {}
    void stop() override {}
    std::optional<StockBalance> current() const override { return std::nullopt; }
    Decimal positionsValue() const override { return {}; }
    QString availableText() const override { return {}; }
    QString totalText() const override { return {}; }
    QString symbol() const override { return QStringLiteral("$"); }
    QCoro::Task<void> updatePositionsAsync(CancellationToken) override
    {
        m_journal.append(QStringLiteral("balance"));
        if (failing)
            throw InvalidOperationException(QStringLiteral("balance down"));
        co_return;
    }

    bool failing = false;

private:
    QStringList& m_journal;
};

/// The titles of the rows a section shows at the top level, in order.
inline QStringList shownTitles(const OrdersSection& section)
{
    QStringList out;
    for (const TreeNode* node : section.shown())
        out.append(static_cast<const OrdersRow*>(node)->title());
    return out;
}

/// The real portfolio service and market catalogue on a FakeStock session, with the fakes
/// of the opener, the icons, the balance and the toasts; `portfolio.changed` of every
/// foreground read and each balance re-read is written to `reads` ("Positions", "OpenOrders",
/// "balance"), in order.
class OrdersServices : public AccountFixture {
public:
    OrdersServices()
    {
        QObject::connect(&portfolio, &IPortfolioService::changed, &portfolio,
                         [this](const PortfolioChange& change) {
                             if (change.isLoading && change.foreground)
                                 reads.append(enumNames(change.part).toString(change.part));
                         });
    }

    /// A logged-in FakeStock, current, with the capabilities asked for.
    fakes::FakeStock& exchange(QList<StockCapability> capabilities = {})
    {
        if (!m_stock) {
            m_stock = connect(StockType::Polymarket);
            m_stock->capabilities = std::move(capabilities);
        }
        return *m_stock;
    }
    /// Reads `part` into the portfolio in the background, as its own poll does.
    void poll(PortfolioPart part) { await(portfolio.readAsync(part, CancellationToken::none())); }

    /// The log lines of `logger` at `level` as "message | exception" (the exception part only
    /// when there is one).
    QStringList lines(const QString& logger, LogLevel level)
    {
        QStringList out;
        for (const LogRecord& r : log.sink().records()) {
            if (r.level == level && r.logger == logger)
                out.append(r.exception.isEmpty() ? r.message
                                                 : r.message + QStringLiteral(" | ") + r.exception);
        }
        return out;
    }

    ScopedLogCapture log{LogLevel::Info};
    QuietSettings settings;
    PortfolioService portfolio{session, settings, Logger(QStringLiteral("Test.Portfolio")), clock,
                               kOrdersZone};
    MarketCatalog catalog{[this] { return session.current(); },
                          Logger(QStringLiteral("Test.Catalog"))};
    TableOpener opener;
    TableIcons icons;
    QStringList reads;
    RecordingBalance balance{reads};
    RecordingToasts toasts;

private:
    std::shared_ptr<fakes::FakeStock> m_stock;
};

} // namespace vexlane::test
