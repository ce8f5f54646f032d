/*
 * Holds the interface's destructor and the coroutine methods of the null service, which ignore
 * their arguments and finish at once with an empty result.
 */
#include "app/services/IAutomationService.h"

namespace vexlane {

IAutomationService::~IAutomationService() = default;

QCoro::Task<std::optional<TaskDraft>>
NullAutomationService::createDraftAsync(std::shared_ptr<EngineTaskSetting>)
{
    // Unlike the contract for a running service, a null setting does not throw here.
    co_return std::nullopt;
}

QCoro::Task<std::optional<TaskSnapshot>> NullAutomationService::startDraftAsync(TaskDraft)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<TaskDraft>>
NullAutomationService::copyToDraftAsync(std::shared_ptr<const EngineTaskSetting>)
{
    co_return std::nullopt;
}

QCoro::Task<QList<TaskHistory>> NullAutomationService::loadHistoryAsync(qint32)
{
    co_return QList<TaskHistory>();
}

QCoro::Task<QList<StoredBook>> NullAutomationService::loadPricesAsync(qint64, QString)
{
    co_return QList<StoredBook>();
}

} // namespace vexlane
