#pragma once

#include <chrono>

#include <QString>

#include "base/Logger.h"
#include "base/async/Clock.h"
#include "net/ApiMeter.h"
#include "net/RestClientBase.h"

namespace vexlane {

/// Base of the clients of the venue's public REST services (catalogue, data, relayer): the
/// venue's JSON context, no session authentication (a call that needs a key carries its own
/// headers) and the failure text read from the service's error body, never a code.
class PolymarketPublicClient : public RestClientBase {
public:
    /// Where a service puts the text of a failure: its first JSON string of them, in order.
    enum class ErrorText {
        ErrorOrMessage, ///< "error", else "message"
        ErrorOnly,      ///< "error" alone
    };

    ~PolymarketPublicClient() override;

    QString meterSource() const final { return m_meterSource; }

protected:
    /// `typeName` is what the logs show, `meterSource` the label the meter files calls under.
    PolymarketPublicClient(QNetworkAccessManager* http, QString baseUri, Logger logger,
                           QString typeName, QString meterSource, ErrorText errorText,
                           std::chrono::milliseconds timeout, Clock& clock, ApiMeter& meter);

    JsonOptions typeInfo() const final;
    void applyAuth(QNetworkRequest& request) final;
    RestErrorInfo parseError(const QString& body, int status) const final;

private:
    QString m_meterSource;
    ErrorText m_errorText;
};

} // namespace vexlane
