#include "app/windows/QmlPreload.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEvent>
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

void QmlPreload::answerLoader() const
{
    // The loader thread asks for such calls with a QEvent::User event posted to this thread;
    // other events wait for the event loop as usual.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::User);
}

} // namespace vexlane
