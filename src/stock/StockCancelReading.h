#pragma once

#include <QString>

#include "stock/StockOrderRecords.h"

namespace vexlane {

/// What an adapter's answer to a cancel (IStock::cancelOrderAsync) says, read one way by
/// every caller: the market windows, the Portfolio and the engine.
struct StockCancelReading {
    enum class Outcome {
        /// The order no longer works: the answer's figures tell what the cancel took.
        Took,
        /// The venue refused it, or the call failed before it went out: the order still
        /// works as it did.
        Refused,
        /// The answer was lost: the venue may have carried it out, so the caller reads the
        /// order back rather than take it for either.
        Unconfirmed,
    };

    Outcome outcome = Outcome::Took;
    /// The venue's or the transport's text (its code where it gave no text); empty after
    /// Took.
    QString text;

    /// The reading of `answer`. An adapter that answered nothing at all is read as a lost
    /// answer: nothing tells that the venue did not carry the cancel out.
    static StockCancelReading of(const StockOrderPtr& answer);
    /// A cancel that threw `text` (a refusal, or a call that failed before it went out).
    static StockCancelReading thrown(QString text);

    bool took() const { return outcome == Outcome::Took; }
    bool refused() const { return outcome == Outcome::Refused; }
    bool unconfirmed() const { return outcome == Outcome::Unconfirmed; }
};

} // namespace vexlane
