#pragma once

#include <QtGlobal>

#if defined(Q_OS_MACOS)

#include <QString>

#include "app/updates/IUpdatePlatform.h"
#include "base/Logger.h"

namespace vexlane {

struct ToolResult;

/// The macOS installer: the package is a disk image whose signature, notarisation and team
/// are checked with the system tools; the new bundle is copied out of the image, and a
/// script replaces the installed bundle once the program has ended and starts the new one.
/// The tools are awaited in process groups of their own, each for at most 120 s.
class MacUpdatePlatform final : public IUpdatePlatform {
public:
    explicit MacUpdatePlatform(const Logger& logger);

    QString slug() const override;
    QString packageExtension() const override;
    bool supportsUpdates() const override { return true; }
    QCoro::Task<void> verifyAsync(QString path) override;
    QCoro::Task<void> installAsync(QString path) override;

private:
    void requireTeamId() const;
    QString currentBundle() const;
    void ensureReplaceable(const QString& bundle) const;
    QCoro::Task<void> attachAsync(QString image, QString mount);
    QCoro::Task<void> detachAsync(QString mount);
    QCoro::Task<void> verifyBundleAsync(QString app);
    QCoro::Task<void> ensureOurTeamAsync(QString path);
    void startSwap(const QString& bundle, const QString& staged) const;

    Logger m_log;
};

} // namespace vexlane

#endif
