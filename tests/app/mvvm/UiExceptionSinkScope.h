/*
 * Puts a handler into the UI exception sink for the life of one object and turns each exception
 * that arrives into a line of text, in order of arrival, for a test to compare. The destructor
 * leaves an empty handler, not the previous one, so scopes must not be nested.
 */
#pragma once

#include <exception>

#include <QStringList>

#include "app/mvvm/UiExceptionSink.h"
#include "base/Error.h"

namespace vexlane::test {

/// Collects what reaches the UI exception sink while alive ("Type: message" per report).
class UiExceptionSinkScope {
public:
    UiExceptionSinkScope()
    {
        UiExceptionSink::setHandler([this](const std::exception_ptr& error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                m_reports.append(exceptionTypeName(e) + u": " + exceptionMessage(e));
            } catch (...) {
                m_reports.append(QStringLiteral("unknown"));
            }
        });
    }
    ~UiExceptionSinkScope() { UiExceptionSink::setHandler({}); }
    // The handler captures this, and the destructor of a copy would clear the handler too early.
    UiExceptionSinkScope(const UiExceptionSinkScope&) = delete;
    UiExceptionSinkScope& operator=(const UiExceptionSinkScope&) = delete;

    const QStringList& reports() const { return m_reports; }

private:
    QStringList m_reports;
};

} // namespace vexlane::test
