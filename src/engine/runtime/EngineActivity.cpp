#include "engine/runtime/EngineActivity.h"

namespace vexlane {

EngineActivity::EngineActivity() : m_idle(std::make_shared<OneShot<void>>())
{
    m_idle->setResult();
}

void EngineActivity::enter()
{
    if (m_count++ == 0)
        m_idle = std::make_shared<OneShot<void>>();
}

void EngineActivity::leave(qint32 count)
{
    if (count <= 0)
        return;
    m_count = count >= m_count ? 0 : m_count - count;
    if (m_count == 0)
        m_idle->trySetResult();
}

QCoro::Task<void> EngineActivity::whenIdle() const
{
    // The completion is held here, so a later enter() that replaces it does not end this
    // wait early.
    const std::shared_ptr<OneShot<void>> idle = m_idle;
    co_await idle->wait();
}

} // namespace vexlane
