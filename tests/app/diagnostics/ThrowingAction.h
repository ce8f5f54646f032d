#pragma once

#include <QObject>

#include "app/mvvm/UiExceptionSink.h"
#include "base/Error.h"

namespace vexlane::test {

/// A view-model action that fails, called from QML the way the program's invokables are.
class ThrowingAction : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE int run(int value)
    {
        return guardUi([&]() -> int {
            if (value < 0)
                throw InvalidOperationException(QStringLiteral("negative"));
            return value * 2;
        });
    }
};

/// An object whose event handler throws for every event (a slot or timer gone wrong).
class ThrowingReceiver : public QObject {
public:
    bool event(QEvent*) override { throw InvalidOperationException(QStringLiteral("in event")); }
};

} // namespace vexlane::test
