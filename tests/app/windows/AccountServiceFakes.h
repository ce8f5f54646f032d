/*
 * Records starts, stops, attaches, detaches and clears of the account services as plain strings in
 * one list, so a test can compare the order of calls across services. The classes share that list
 * by reference, so it has to outlive them, and nothing locks it. Calls outside this life cycle
 * leave no entry: they do nothing or answer at once with an empty, zero or null value.
 */
#pragma once

#include <QHash>
#include <QList>
#include <QStringList>

#include "app/services/IBalanceService.h"
#include "app/services/IMarketCatalog.h"
#include "app/services/IOwnStateService.h"
#include "app/services/IPortfolioService.h"
#include "app/services/ISoundService.h"

namespace vexlane::test {

/// Account services that write what is done to them into a shared journal and otherwise
/// hold nothing.
class JournalBalance final : public IBalanceService {
public:
    explicit JournalBalance(QStringList& journal) : m_journal(journal) {}
    void start() override { m_journal.append(QStringLiteral("balance start")); }
    void stop() override { m_journal.append(QStringLiteral("balance stop")); }
    // No balance at all, which is different from a balance of zero.
    std::optional<StockBalance> current() const override { return std::nullopt; }
    Decimal positionsValue() const override { return {}; }
    QString availableText() const override { return {}; }
    QString totalText() const override { return {}; }
    QString symbol() const override { return {}; }
    // The co_return makes this a coroutine whose task is already finished, so a caller that awaits
    // it goes straight on.
    QCoro::Task<void> updatePositionsAsync(CancellationToken) override { co_return; }

private:
    QStringList& m_journal;
};

// Reads, redeems and depth changes are accepted but not written down, so they cannot disturb a
// comparison of the journal.
class JournalPortfolio final : public IPortfolioService {
public:
    explicit JournalPortfolio(QStringList& journal) : m_journal(journal) {}
    void start() override { m_journal.append(QStringLiteral("portfolio start")); }
    void stop() override { m_journal.append(QStringLiteral("portfolio stop")); }
    QCoro::Task<void> readAsync(PortfolioPart, CancellationToken, bool) override { co_return; }
    QCoro::Task<StockRedeem> redeemAsync(QString) override { co_return StockRedeem{}; }
    int count(PortfolioPart) const override { return 0; }
    int tradesToday() const override { return 0; }
    int tradeDepth() const override { return 0; }
    void setTradeDepth(int) override {}
    // The interface returns references, so the empty lists have to be real members; a reference to
    // a temporary would dangle.
    const QList<StockPositionPtr>& positions() const override { return m_positions; }
    const QList<StockOrderPtr>& openOrders() const override { return m_orders; }
    const QList<StockTradePtr>& trades() const override { return m_trades; }
    const QHash<QString, SettlementPnl>& settlement() const override { return m_settlement; }
    bool loading(PortfolioPart) const override { return false; }

private:
    QStringList& m_journal;
    // Nothing fills these containers, so they stay empty and agree with the zero counts above.
    QList<StockPositionPtr> m_positions;
    QList<StockOrderPtr> m_orders;
    QList<StockTradePtr> m_trades;
    QHash<QString, SettlementPnl> m_settlement;
};

class JournalSounds final : public ISoundService {
public:
    explicit JournalSounds(QStringList& journal) : m_journal(journal) {}
    void play(AppSound) override {}
    void emit(AppSound, qint32) override {}
    // The balance service passed in is not kept, so this fake sets no order in which the two have
    // to be destroyed.
    void attach(IBalanceService&) override { m_journal.append(QStringLiteral("sounds attach")); }
    void detach(IBalanceService&) override { m_journal.append(QStringLiteral("sounds detach")); }

private:
    QStringList& m_journal;
};

class JournalOwnState final : public IOwnStateService {
public:
    explicit JournalOwnState(QStringList& journal) : m_journal(journal) {}
    QCoro::Task<OwnStatePtr> snapshotAsync(CancellationToken) override { co_return OwnStatePtr(); }
    // Only clear() is journalled. An invalidate() can come at any point without changing the
    // expected list.
    void invalidate() override {}
    void clear() override { m_journal.append(QStringLiteral("own state clear")); }

private:
    QStringList& m_journal;
};

class JournalCatalog final : public IMarketCatalog {
public:
    explicit JournalCatalog(QStringList& journal) : m_journal(journal) {}
    // Null here, and from getAsync as well, means the market is not known; learn() does not change
    // that, because it drops what it is given.
    StockMarketPtr peek(const QString&) const override { return nullptr; }
    QCoro::Task<StockMarketPtr> getAsync(QString) override { co_return StockMarketPtr(); }
    void learn(const StockMarketPtr&) override {}
    void learn(const QList<StockMarketPtr>&) override {}
    void learnIcon(const QString&, const QString&) override {}
    QString iconOf(const QString&) const override { return {}; }
    QCoro::Task<QString> iconAsync(QString) override { co_return QString(); }
    void clear() override { m_journal.append(QStringLiteral("catalogue clear")); }

private:
    QStringList& m_journal;
};

} // namespace vexlane::test
