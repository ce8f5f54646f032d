#pragma once

#include <stdexcept>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

#include <QString>

namespace vexlane {

#if defined(__cpp_lib_source_location)
/// Where an error was thrown: the function and line of the throw expression.
using ErrorSite = std::source_location;
#else
/// Where an error was thrown, for standard libraries without std::source_location.
class ErrorSite {
public:
    static constexpr ErrorSite current(const char* function = __builtin_FUNCTION(),
                                       const char* file = __builtin_FILE(),
                                       unsigned line = __builtin_LINE()) noexcept
    {
        ErrorSite site;
        site.m_function = function;
        site.m_file = file;
        site.m_line = line;
        return site;
    }
    constexpr const char* function_name() const noexcept { return m_function; }
    constexpr const char* file_name() const noexcept { return m_file; }
    constexpr unsigned line() const noexcept { return m_line; }

private:
    const char* m_function = "";
    const char* m_file = "";
    unsigned m_line = 0;
};
#endif

/// Base of every error the system throws. `typeName()` is the short .NET-style name that
/// logs and texts show ("InvalidOperationException"); `message()` is the exact text.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message, ErrorSite where = ErrorSite::current());
    ~Error() override;

    /// Short type name as shown in logs, e.g. "TimeoutException".
    virtual QString typeName() const;
    /// The message exactly as given.
    const QString& message() const noexcept { return m_message; }
    /// "TypeName: message", the form a log line's exception part takes.
    QString toString() const;
    /// The function and line that raised the error (where it was constructed).
    const ErrorSite& where() const noexcept { return m_where; }

private:
    QString m_message;
    ErrorSite m_where;
};

#define VEXLANE_DECLARE_ERROR(Name, Base)                                                          \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
        QString typeName() const override { return QStringLiteral(#Name); }                        \
    };

VEXLANE_DECLARE_ERROR(SystemException, Error)
VEXLANE_DECLARE_ERROR(InvalidOperationException, Error)
VEXLANE_DECLARE_ERROR(ArgumentException, Error)
VEXLANE_DECLARE_ERROR(ArgumentNullException, ArgumentException)
VEXLANE_DECLARE_ERROR(ArgumentOutOfRangeException, ArgumentException)
VEXLANE_DECLARE_ERROR(FormatException, Error)
VEXLANE_DECLARE_ERROR(ArithmeticException, Error)
VEXLANE_DECLARE_ERROR(OverflowException, ArithmeticException)
VEXLANE_DECLARE_ERROR(DivideByZeroException, ArithmeticException)
VEXLANE_DECLARE_ERROR(NotSupportedException, Error)
VEXLANE_DECLARE_ERROR(NotImplementedException, Error)
VEXLANE_DECLARE_ERROR(TimeoutException, Error)
VEXLANE_DECLARE_ERROR(KeyNotFoundException, Error)
VEXLANE_DECLARE_ERROR(IOException, Error)
VEXLANE_DECLARE_ERROR(HttpRequestException, Error)
VEXLANE_DECLARE_ERROR(JsonException, Error)
VEXLANE_DECLARE_ERROR(ObjectDisposedException, InvalidOperationException)
VEXLANE_DECLARE_ERROR(UnauthorizedAccessException, Error)
VEXLANE_DECLARE_ERROR(CryptographicException, Error)

/// The distinct error of a cancelled operation (a cancelled token or a timed-out wait that
/// the caller cancelled). Catch it to tell cancellation apart from failure.
class OperationCanceledException : public Error {
public:
    explicit OperationCanceledException(
        const QString& message = QStringLiteral("The operation was canceled."),
        ErrorSite where = ErrorSite::current());
    QString typeName() const override;
};

/// A cancellation caused by a time-out rather than by the caller.
class TaskCanceledException : public OperationCanceledException {
public:
    using OperationCanceledException::OperationCanceledException;
    QString typeName() const override;
};

/// Type name and message of any exception, for logs: a vexlane::Error gives its own, a
/// std::exception gives "Exception" and what().
QString exceptionTypeName(const std::exception& e);
QString exceptionMessage(const std::exception& e);

} // namespace vexlane
