#pragma once

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vexlane {

/// One shown cell: its finished text and the width of its column when it was made.
struct TableCell {
    Q_GADGET
    QML_VALUE_TYPE(tableCell)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(double width MEMBER width CONSTANT)

public:
    QString text;
    double width = 0;

    friend bool operator==(const TableCell&, const TableCell&) = default;
};

} // namespace vexlane
