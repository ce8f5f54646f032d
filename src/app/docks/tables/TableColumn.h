#pragma once

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vexlane {

/// One column of a workspace table: its header, already in the current language, and its
/// width in device-independent pixels, which every cell of the column takes.
struct TableColumn {
    Q_GADGET
    QML_VALUE_TYPE(tableColumn)
    Q_PROPERTY(QString header MEMBER header CONSTANT)
    Q_PROPERTY(double width MEMBER width CONSTANT)

public:
    QString header;
    double width = 0;

    friend bool operator==(const TableColumn&, const TableColumn&) = default;
};

} // namespace vexlane
