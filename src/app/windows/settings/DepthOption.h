#pragma once

#include <QList>
#include <QString>

#include <QtGlobal>

namespace vexlane {

/// One choice of how deep the weight-of-money bar counts. Equal when both members are.
struct DepthOption {
    /// Shown in the list; never translated.
    QString title;
    /// Levels per side of the book, as stored in the `WeightDepth` setting; 0 the whole book.
    qint32 rungs = 0;

    /// "Whole book" (0), "Best 3", "Best 5" and "Best 10", in list order.
    static const QList<DepthOption>& all();

    friend bool operator==(const DepthOption&, const DepthOption&) = default;
};

} // namespace vexlane
