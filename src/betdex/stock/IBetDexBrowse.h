#pragma once

#include <QList>

#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"
#include "betdex/stock/BetDexCatalogue.h"

namespace vexlane::betdex {

/// The browse side of a BetDEX adapter as the market browser reads it: the sports and the
/// events of the cached catalogue, and dropping that cache. The market sections of an event
/// come through the adapter's own getSectionsAsync. Lets the browser run over a fake adapter
/// in tests and on screens.
class IBetDexBrowse {
public:
    virtual ~IBetDexBrowse();

    /// The sports of the catalogue that have events, by name. Throws
    /// InvalidOperationException with the exchange's error text when the catalogue cannot
    /// be read.
    virtual QCoro::Task<QList<BetDexSport>> getSportsAsync(CancellationToken cancel) = 0;
    /// The catalogue's events of the browse's sport, date window, search text and league,
    /// with the leagues of the matching events; throws as getSportsAsync.
    virtual QCoro::Task<BetDexEventPage> getEventsAsync(BetDexBrowse browse,
                                                        CancellationToken cancel) = 0;
    /// Drops the cached catalogue, so that the next sports or events read fetches it again.
    /// A read in progress is kept for those already waiting on it.
    virtual void resetCatalog() = 0;
};

} // namespace vexlane::betdex
