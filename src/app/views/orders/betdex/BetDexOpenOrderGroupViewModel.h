#pragma once

#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "app/views/orders/OpenOrderRowViewModel.h"
#include "app/views/orders/betdex/BetDexOpenOrderRowViewModel.h"

namespace vexlane {

/// The node of one market's BetDex orders in the Open section: its header shows the
/// sport, date, event and market of its lead (the first of the market's orders met), and
/// the orders hang under it, newest first. Made open, anew on every grouping; a double tap
/// opens its market as a row's would. UI thread only.
class BetDexOpenOrderGroupViewModel final : public OpenOrderRowViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by BetDexOpenOrderRows")
    /// The order whose market lines and sport the header shows; null once it has gone.
    Q_PROPERTY(vexlane::BetDexOpenOrderRowViewModel* lead READ lead CONSTANT)

public:
    /// An open node of `lead`'s market: order id "market:" and the market id, the lead's
    /// placing time in its zone, no price or size, no parent. It holds no row yet.
    explicit BetDexOpenOrderGroupViewModel(BetDexOpenOrderRowViewModel& lead);
    ~BetDexOpenOrderGroupViewModel() override;

    BetDexOpenOrderRowViewModel* lead() const { return m_lead; }
    /// The market's orders, as the node holds them.
    QList<OpenOrderRowViewModel*> rows() const;

private:
    QPointer<BetDexOpenOrderRowViewModel> m_lead;
};

} // namespace vexlane
