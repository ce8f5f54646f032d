#pragma once

#include <optional>

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "api/StockType.h"

namespace vexlane {

/// Which market browser the Markets tab shows for an exchange kind. QML reaches it as the
/// singleton `MarketsSections`.
class MarketsSections : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum Section {
        /// The text that this venue has no markets view.
        NoMarkets = 0,
        BetDexMarkets = 1,
        PolymarketMarkets = 2,
        BetfairMarkets = 3,
    };
    Q_ENUM(Section)

    using QObject::QObject;

    /// The browser of `kind`; NoMarkets for kinds without one and for none.
    static Section sectionFor(std::optional<StockType> kind);
    /// The same for a kind's number; 0 and unknown numbers have no browser.
    Q_INVOKABLE static vexlane::MarketsSections::Section sectionOf(int kind);
};

} // namespace vexlane
