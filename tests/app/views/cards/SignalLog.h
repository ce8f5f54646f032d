#pragma once

#include <initializer_list>
#include <utility>

#include <QObject>
#include <QStringList>

namespace vexlane::test {

/// The names of the watched signals of one object, in the order they were raised.
class SignalLog {
public:
    template <typename T> using Signal = void (T::*)();

    template <typename T>
    SignalLog(T* object, std::initializer_list<std::pair<const char*, Signal<T>>> signals)
    {
        for (const auto& [name, signal] : signals) {
            QObject::connect(object, signal, &m_context,
                             [this, name = QString::fromLatin1(name)] { names.append(name); });
        }
    }

    QStringList names;

private:
    QObject m_context;
};

} // namespace vexlane::test
