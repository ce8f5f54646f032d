/*
 * Gives the one table pairing each journal entry kind with its text; the unnamed parameter serves
 * just to pick this overload by enum type.
 */
#include "engine/journal/EngineJournalKind.h"

namespace vexlane {

const EnumNames<EngineJournalKind>& enumNames(EngineJournalKind)
{
    static const EnumNames<EngineJournalKind> names{
        {EngineJournalKind::Worker, u"Worker"},         {EngineJournalKind::Market, u"Market"},
        {EngineJournalKind::Executor, u"Executor"},     {EngineJournalKind::Order, u"Order"},
        {EngineJournalKind::Reconciled, u"Reconciled"},
    };
    return names;
}

} // namespace vexlane
