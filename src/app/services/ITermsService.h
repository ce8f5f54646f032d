#pragma once

#include <QString>
#include <QCoro/QCoroTask>

#include "base/async/Cancellation.h"

namespace vexlane {

/// The current terms of use as the maker's terms address gives them.
struct TermsInfo {
    /// The revision label; compared exactly with the accepted one and shown after
    /// "Last updated: ".
    QString revision;
    /// The full text, shown as it comes.
    QString text;

    bool operator==(const TermsInfo&) const = default;
};

/// Reads the current terms of use.
class ITermsService {
public:
    virtual ~ITermsService();

    /// The current terms. Throws when they cannot be read (network, time-out, status, a body
    /// of another form, an empty answer); never yields empty terms.
    virtual QCoro::Task<TermsInfo> loadAsync(CancellationToken cancel = {}) = 0;
};

} // namespace vexlane
