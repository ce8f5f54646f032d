#pragma once

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/views/orders/HistoryNodeViewModel.h"

namespace vexlane {

/// One Betfair bet under its market in the trade history: the plain trade line, its side
/// named "BACK" or "LAY". UI thread only.
class BetfairHistoryTradeViewModel final : public HistoryNodeViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by BetfairHistoryRows")

public:
    BetfairHistoryTradeViewModel(QString marketId, QTimeZone zone, QObject* parent = nullptr);
    ~BetfairHistoryTradeViewModel() override;

    /// "BACK" for a back bet (side 0), "LAY" for any other side.
    QString sideText() const override;
};

} // namespace vexlane
