#pragma once

#include <QtGlobal>

#if defined(Q_OS_WIN)

#include <QString>

#include "app/updates/IUpdatePlatform.h"

namespace vexlane {

/// The Windows installer: the package is an MSIX file whose signature must be trusted by
/// Windows, whose signing certificate and manifest must both name the maker, and which the
/// shell hands to the system's package installer.
class WindowsUpdatePlatform final : public IUpdatePlatform {
public:
    QString slug() const override;
    QString packageExtension() const override;
    bool supportsUpdates() const override { return true; }
    QCoro::Task<void> verifyAsync(QString path) override;
    QCoro::Task<void> installAsync(QString path) override;
};

/// The checks of one package file.
class PackageVerifier {
public:
    /// Trust, signer and manifest publisher, in this order; throws at the first refusal.
    static void ensureTrusted(const QString& path);
    /// The publisher text of the package's AppxManifest.xml.
    static QString readPublisher(const QString& path);
    /// Asks WinVerifyTrust about the file; returns the signer certificate's subject.
    static QString verifyTrust(const QString& path);
};

} // namespace vexlane

#endif
