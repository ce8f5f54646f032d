/*
 * Stands in for the platform installer, so update code can run without installing anything. A test
 * sets the switches first, runs the update code, then reads the recorded paths. Clearing supported
 * also empties the slug and the extension, as on a system without updates.
 */
#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "app/updates/IUpdatePlatform.h"
#include "base/Error.h"

namespace vexlane::test {

/// A platform installer that records what it was asked and fails when told to.
class FakeUpdatePlatform final : public IUpdatePlatform {
public:
    QString slug() const override { return supported ? u"win-x64"_qs : QString(); }
    QString packageExtension() const override { return supported ? u".msix"_qs : QString(); }
    bool supportsUpdates() const override { return supported; }
    QCoro::Task<void> verifyAsync(QString path) override
    {
        // Recorded before the failure is thrown, so a refused package still counts as having been
        // asked about.
        verified.append(path);
        if (verifyFailure)
            throw InvalidOperationException(*verifyFailure);
        co_return;
    }
    QCoro::Task<void> installAsync(QString path) override
    {
        installed.append(path);
        if (installFailure)
            throw InvalidOperationException(*installFailure);
        co_return;
    }

    bool supported = true;
    // When set, it becomes the message of the exception; unset means the package passes.
    std::optional<QString> verifyFailure;
    std::optional<QString> installFailure;
    QStringList verified;
    QStringList installed;
};

} // namespace vexlane::test
