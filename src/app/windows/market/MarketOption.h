#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "stock/StockMarket.h"

namespace vexlane {

/// An outcome a market window's view may pick: the runner's id and its name (else its id).
struct OutcomeOption {
    Q_GADGET
    QML_VALUE_TYPE(outcomeOption)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)

public:
    QString id;
    QString title;

    Q_INVOKABLE QString toString() const { return title; }
    friend bool operator==(const OutcomeOption&, const OutcomeOption&) = default;
};

/// One entry of a market window's market picker: a market of the event, or a titled group
/// of them.
struct MarketOption {
    Q_GADGET
    QML_VALUE_TYPE(marketOption)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    /// The group's entries (each a marketOption); empty for a market.
    Q_PROPERTY(QVariantList items READ itemList CONSTANT)
    Q_PROPERTY(bool isThisMarket MEMBER isThisMarket CONSTANT)
    Q_PROPERTY(bool isGroup READ isGroup CONSTANT)
    Q_PROPERTY(bool isPickable READ isPickable CONSTANT)
    Q_PROPERTY(bool isSelectable READ isSelectable CONSTANT)

public:
    /// The market the entry opens; null for a group heading.
    StockMarketPtr market;
    QString title;
    QList<MarketOption> items;
    /// The entry's market is the window's own.
    bool isThisMarket = false;

    bool isGroup() const { return !items.isEmpty(); }
    bool isPickable() const { return market && !isThisMarket; }
    bool isSelectable() const { return isGroup() || isPickable(); }
    QVariantList itemList() const;
    /// The entries as marketOption values, for a view.
    static QVariantList variantList(const QList<MarketOption>& options);
};

} // namespace vexlane

Q_DECLARE_METATYPE(vexlane::OutcomeOption)
Q_DECLARE_METATYPE(vexlane::MarketOption)
