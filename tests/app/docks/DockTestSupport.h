#pragma once

#include <limits>
#include <memory>

#include <QString>
#include <QStringList>

#include "app/docks/layout/DockLayout.h"
#include "app/docks/layout/DockMembers.h"
#include "app/docks/layout/DockableBase.h"
#include "app/docks/layout/ReactiveBase.h"
#include "common/TestSupport.h"

namespace vexlane::test {

/// A dockable's id as the layout texts write it; "-" for none.
inline QString idOf(const DockableBase* d)
{
    return d ? d->id().value_or(QStringLiteral("<none>")) : QStringLiteral("-");
}

inline const double kInf = std::numeric_limits<double>::infinity();

/// A member value of exactly type T.
template <typename T> DockValue val(T value)
{
    return DockValue(std::in_place_type<T>, std::move(value));
}

/// The row of `member` in the table of `dockClass`; fails the test when there is none.
const DockMemberInfo& memberRow(DockClass dockClass, DockMember member);

/// Records the member names an object announces as changed, and those it announces as
/// changing.
class ChangeLog {
public:
    explicit ChangeLog(ReactiveBase& object);
    QStringList names;
    QStringList changing;
};

/// The bytes of a file under tests/data/docks.
QByteArray goldenLayout(const char* name);

/// The layout that tests/data/docks/make-layouts.py writes as rich-layout.json, built
/// member by member through the model's setters.
std::shared_ptr<DockLayout> buildRichLayout();

} // namespace vexlane::test
