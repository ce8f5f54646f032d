#include "app/windows/QmlPreload.h"

#include <algorithm>

#include <QQmlComponent>
#include <QQmlEngine>

namespace vexlane {

QmlPreload::QmlPreload(QQmlEngine& engine) : m_engine(engine) {}

QmlPreload::~QmlPreload() = default;

void QmlPreload::add(const QUrl& file)
{
    const bool reading = std::any_of(m_reads.begin(), m_reads.end(),
                                     [&file](const auto& read) { return read->url() == file; });
    if (!reading)
        m_reads.push_back(
            std::make_unique<QQmlComponent>(&m_engine, file, QQmlComponent::Asynchronous));
}

} // namespace vexlane
