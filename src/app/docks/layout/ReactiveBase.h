#pragma once

#include <QObject>

#include "app/docks/layout/DockMembers.h"

namespace vexlane {

/// Base of every object of the docking model that has members: dockables and dock windows.
/// It announces each change of a stored member, before and after the value changes;
/// creation announces nothing.
class ReactiveBase : public QObject {
    Q_OBJECT
public:
    ~ReactiveBase() override;

    /// The program class of this object.
    virtual DockClass dockClass() const = 0;
    /// The class's full name, as the layout file names it.
    std::string_view typeName() const { return dockClassInfo(dockClass()).discriminator; }

Q_SIGNALS:
    /// `member` is about to take a new value. Raised synchronously before the value is
    /// stored: the member still reads the old value.
    void changing(vexlane::DockMember member);
    /// `member` took a new value. Raised synchronously after the value is stored.
    void changed(vexlane::DockMember member);

protected:
    ReactiveBase() = default;

    /// The notifying set: unless `value` equals the stored value by the member kind's
    /// equality, raises changing(member), stores it and raises changed(member). Returns
    /// whether it changed.
    template <typename T> bool setProperty(T& field, const T& value, DockMember member)
    {
        if (sameStored(field, value))
            return false;
        Q_EMIT changing(member);
        field = value;
        Q_EMIT changed(member);
        return true;
    }

private:
    template <typename T> static bool sameStored(const T& a, const T& b) { return a == b; }
    static bool sameStored(double a, double b) { return sameDouble(a, b); }
};

} // namespace vexlane
