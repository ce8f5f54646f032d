#pragma once

#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/views/orders/HistoryNodeViewModel.h"

namespace vexlane {

/// One BetDex trade under its market in the trade history: the plain trade line, its side
/// named "BACK" or "LAY". UI thread only.
class BetDexHistoryTradeViewModel final : public HistoryNodeViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by BetDexHistoryRows")

public:
    BetDexHistoryTradeViewModel(QString marketId, QTimeZone zone, QObject* parent = nullptr);
    ~BetDexHistoryTradeViewModel() override;

    /// "LAY" for a lay trade, else "BACK".
    QString sideText() const override;
};

} // namespace vexlane
