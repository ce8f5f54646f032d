#include "stock/BetStock.h"

#include "base/Error.h"

namespace vexlane {

BetStock::BetStock(QObject* parent)
    : IStock(parent), m_logger(QStringLiteral("Stock"))
{
}

BetStock::~BetStock() = default;

void BetStock::setCredentials(const QString& first, const QString& second, const QString& third)
{
    if (m_credentialsSet)
        throw InvalidOperationException(
            QStringLiteral("Credentials are already set for this stock instance."));
    applyCredentials(first, second, third);
    m_credentialsSet = true;
}

void BetStock::setLink(StockLink to)
{
    if (to == m_link)
        return;
    m_link = to;
    Q_EMIT linkChanged(to);
}

} // namespace vexlane
