#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "themes/ThemeData.h"
#include "themes/trading/TradingLook.h"

class QQmlEngine;
class QJSEngine;

namespace vexlane {

/// The trading views' looks for QML (`TradingStyle`): each function hands a component the
/// look of one of its parts in one state, and `brush` turns the look's keys into colours
/// of the current variant.
class TradingStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum Kind {
        Draft = int(CardKind::Draft),
        Own = int(CardKind::Own),
        Fill = int(CardKind::Fill)
    };
    Q_ENUM(Kind)
    enum Side { Back = int(CardSide::Back), Lay = int(CardSide::Lay) };
    Q_ENUM(Side)
    enum State {
        NoState = int(BandState::None),
        Live = int(BandState::Live),
        Open = int(BandState::Open),
        Shut = int(BandState::Shut)
    };
    Q_ENUM(State)

    explicit TradingStyle(QObject* parent = nullptr);

    /// The colour of brush `key` in `variant`, `fallback` for an empty key. Pass the theme's
    /// variant so that the caller's binding follows a switch.
    Q_INVOKABLE QColor brush(const QString& key, vexlane::ThemeVariant variant,
                             const QColor& fallback = Qt::transparent) const;

    Q_INVOKABLE vexlane::TradingLook cell(bool hovered) const;
    Q_INVOKABLE vexlane::TradingLook killButton(bool hovered, bool pressed) const;
    Q_INVOKABLE vexlane::TradingLook betMarker(bool hovered, bool moving) const;
    Q_INVOKABLE vexlane::TradingLook dropHighlight() const;
    Q_INVOKABLE vexlane::TradingLook gridCell(bool header) const;
    /// The cancel glyph's path markup on its 64-unit square.
    Q_INVOKABLE QString cancelGlyph() const;

    Q_INVOKABLE vexlane::TradingLook card(int kind, int side, bool current, bool unaccepted) const;
    Q_INVOKABLE vexlane::TradingLook field(int kind, int side) const;
    /// The parts that may stand outside a card take the kind NoCard there.
    Q_INVOKABLE vexlane::TradingLook figure(int kind, int side, bool enabled) const;
    Q_INVOKABLE vexlane::TradingLook spin(int kind, int side, bool hovered, bool pressed) const;
    Q_INVOKABLE vexlane::TradingLook edge(int side, bool hovered, bool pressed) const;
    Q_INVOKABLE vexlane::TradingLook unit(int kind) const;
    Q_INVOKABLE vexlane::TradingLook mark() const;
    /// The mark over a field whose typed text is no number (height: the corner dot's size).
    Q_INVOKABLE vexlane::TradingLook invalidField() const;

    Q_INVOKABLE vexlane::TradingLook band(int state) const;
    Q_INVOKABLE vexlane::TradingLook lamp(bool lit) const;
    Q_INVOKABLE int lampFadeMs() const;
    Q_INVOKABLE vexlane::TradingLook modeButton(bool hovered) const;
    Q_INVOKABLE vexlane::TradingLook stakeField() const;
    Q_INVOKABLE QString chevronKind(bool checked) const;

    Q_INVOKABLE vexlane::TradingLook text(bool side, bool buy, bool pnl, bool up) const;
    Q_INVOKABLE vexlane::TradingLook disclose(bool hovered, bool checked) const;
    Q_INVOKABLE vexlane::TradingLook total(bool hovered, bool focused) const;

    /// Brush key of a depth-grid price cell (side: Back or Lay).
    Q_INVOKABLE QString cellSideKey(bool isGap, int side, bool isBest, bool hasSize) const;
    /// Brush key of a draft's band: "Draft.Back" or "Draft.Lay".
    Q_INVOKABLE QString backLayKey(bool isBack) const;
    /// Brush key of a fill card's frame: "Trade.Maker" or "Trade.Taker".
    Q_INVOKABLE QString tradeRoleKey(bool isMaker) const;
    /// Width of a bar for `fraction` of `width`, capped at `width`; 0 when either is not
    /// above 0.
    Q_INVOKABLE double fractionWidth(double fraction, double width) const;
};

} // namespace vexlane
