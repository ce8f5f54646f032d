#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/views/orders/PositionRowViewModel.h"
#include "app/views/orders/SportArt.h"
#include "app/views/orders/betfair/BetfairExposureRow.h"
#include "base/Decimal.h"

namespace vexlane {

struct BetfairExposure;

/// A Betfair position (one whole market): the sport's tile, the date, event and market of
/// the plain row, and instead of a value and a profit the best and the worst outcome of the
/// market. Its runner lines (BetfairExposureRow) are its children in the tree. Kept by the
/// positions list from build to build. UI thread only.
class BetfairPositionRowViewModel final : public PositionRowViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by BetfairPositionRows")
    /// Address of the sport's picture; empty without one.
    Q_PROPERTY(QString sportPicture READ sportPicture NOTIFY sportPictureChanged)
    /// The sport has a picture (else the icon shows).
    Q_PROPERTY(bool hasSportPicture READ hasSportPicture NOTIFY sportPictureChanged)
    /// The sport's line icon kind; "CircleDot" when none is known.
    Q_PROPERTY(QString sportIcon READ sportIcon NOTIFY sportIconChanged)
    /// The largest runner amount, "+12.00"; empty when no runner's amount is known.
    Q_PROPERTY(QString bestText READ bestText NOTIFY bestChanged)
    Q_PROPERTY(bool bestIsUp READ bestIsUp NOTIFY bestChanged)
    /// The smallest runner amount, "-5.00"; empty when no runner's amount is known.
    Q_PROPERTY(QString worstText READ worstText NOTIFY worstChanged)
    Q_PROPERTY(bool worstIsUp READ worstIsUp NOTIFY worstChanged)
    /// Best and worst are less than 0.005 apart: the second figure is hidden.
    Q_PROPERTY(bool isFlat READ isFlat NOTIFY isFlatChanged)

public:
    BetfairPositionRowViewModel(QString marketId, QString runnerId, QTimeZone zone,
                                QObject* parent = nullptr);
    ~BetfairPositionRowViewModel() override;

    /// The runner lines, in the order the exchange gave the runners.
    QList<BetfairExposureRow*> exposures() const;
    /// Replaces every runner line when the figures of any runner, or their order, differ
    /// from the lines held (else the lines stay the same objects), then sets best and
    /// worst from the runners whose amount is known (both 0 without runners).
    void setExposures(const QList<BetfairExposure>& exposures);
    /// Takes the picture, then the icon, of the event type `id` named `name`.
    void setSport(const std::optional<QString>& id, const std::optional<QString>& name);

    QString sportPicture() const { return m_sport.pictureText(); }
    bool hasSportPicture() const { return m_sport.hasPicture(); }
    const QString& sportIcon() const { return m_sport.icon; }

    const Decimal& best() const { return m_best; }
    const Decimal& worst() const { return m_worst; }
    QString bestText() const;
    QString worstText() const;
    bool bestIsUp() const { return m_best.sign() >= 0; }
    bool worstIsUp() const { return m_worst.sign() >= 0; }
    bool isFlat() const;
    /// Some runner's amount is known, or the market has no runners (an even book).
    bool figuresKnown() const { return m_figuresKnown; }

Q_SIGNALS:
    void sportPictureChanged();
    void sportIconChanged();
    void bestChanged();
    void worstChanged();
    void isFlatChanged();

private:
    void setFigures(const Decimal& best, const Decimal& worst, bool known);

    SportArt m_sport;
    Decimal m_best;
    Decimal m_worst;
    bool m_figuresKnown = true;
};

} // namespace vexlane
