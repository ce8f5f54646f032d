#pragma once

#include <optional>

#include <QUrl>

#include "app/services/ITermsService.h"
#include "base/json/JsonCodec.h"

class QNetworkAccessManager;

namespace vexlane {

class Clock;

/// The terms' JSON rules: the members "revision" and "text", matched exactly as written;
/// others are skipped and a missing one stays empty.
class TermsJsonContext {
public:
    static const JsonOptions& options();
};

void readJson(const JsonIn& in, TermsInfo& r);
void writeJson(JsonOut& out, const TermsInfo& r);

/// Reads the terms with one GET of {address}/api/v1/terms (refused unless SafeRequest allows
/// the address), the whole answer within the time-out and AnswerCap's bound. Catches nothing: every
/// failure reaches the caller. UI thread.
class TermsService final : public ITermsService {
public:
    /// `address`: the base address of the terms (https, or http on a loopback host for
    /// tests). `timeoutMs`: the longest one request may take.
    explicit TermsService(QUrl address, qint64 timeoutMs = kTimeoutMs, Clock* clock = nullptr);
    ~TermsService() override;

    /// This build's terms address; none when it has none (then the terms gate passes).
    static std::optional<QUrl> defaultAddress();

    QCoro::Task<TermsInfo> loadAsync(CancellationToken cancel = {}) override;

    /// The address the terms are read from.
    const QUrl& endpoint() const { return m_endpoint; }

    static constexpr qint64 kTimeoutMs = 20'000;

private:
    QUrl m_endpoint;
    qint64 m_timeoutMs;
    Clock& m_clock;
    std::unique_ptr<QNetworkAccessManager> m_http;
};

} // namespace vexlane
