#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace vexlane {

/// The user's favourite markets: one list of market ids per exchange kind, kept in the
/// settings. Every operation acts on the list of the session's current kind. Ids compare
/// exactly (case matters). Used on the UI thread.
class IFavouriteStore : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~IFavouriteStore() override;

    /// The current kind's list in the order the ids were added; made empty in memory when
    /// the kind has none yet. Read it; change it only through the operations below.
    virtual const QStringList& bucket() = 0;
    /// Whether the current list holds `marketId`.
    Q_INVOKABLE virtual bool contains(const QString& marketId) = 0;
    /// Appends `marketId` unless it is blank or already there; saves and emits changed().
    Q_INVOKABLE virtual void add(const QString& marketId) = 0;
    /// Removes every entry equal to `marketId`; saves and emits changed() when one went.
    Q_INVOKABLE virtual void remove(const QString& marketId) = 0;
    /// Removes `marketId` when present (false), else adds it (true).
    Q_INVOKABLE virtual bool toggle(const QString& marketId) = 0;

Q_SIGNALS:
    /// After each saved change, synchronously on the caller's thread.
    void changed();
};

} // namespace vexlane
