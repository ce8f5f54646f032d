/*
 * Builds the fixed depth choices once, on the first call, and hands every caller the same list.
 */
#include "app/windows/settings/DepthOption.h"

namespace vexlane {

using namespace Qt::StringLiterals;

const QList<DepthOption>& DepthOption::all()
{
    static const QList<DepthOption> options{
        {u"Whole book"_s, 0},
        {u"Best 3"_s, 3},
        {u"Best 5"_s, 5},
        {u"Best 10"_s, 10},
    };
    return options;
}

} // namespace vexlane
