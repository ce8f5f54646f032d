#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "api/StockType.h"
#include "app/windows/settings/DepthOption.h"
#include "base/Decimal.h"

namespace vexlane {

class ISettingManager;
class StockSession;
struct AppSettings;

/// The Ladder page of the settings window: the weight-of-money depth, the traded column and
/// the quick-stake buttons of the exchange connected when the page was made. Every valid
/// change is stored in the settings and saved at once. UI thread only.
class LadderSettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings window")
    /// The titles of the four depth options, in list order; never changes.
    Q_PROPERTY(QStringList depthTitles READ depthTitles CONSTANT)
    /// The position of the chosen depth in `depthTitles`.
    Q_PROPERTY(int selectedDepthIndex READ selectedDepthIndex WRITE setSelectedDepthIndex NOTIFY
                   selectedDepthChanged)
    /// Whether market windows show the traded column.
    Q_PROPERTY(bool showTraded READ showTraded WRITE setShowTraded NOTIFY showTradedChanged)
    /// The quick-stake values as the user writes them.
    Q_PROPERTY(QString stakes READ stakes WRITE setStakes NOTIFY stakesChanged)
    /// Why the stake text is refused; empty while it is valid.
    Q_PROPERTY(QString stakesError READ stakesError NOTIFY stakesErrorChanged)
    /// Whether `stakesError` holds a message.
    Q_PROPERTY(bool hasStakesError READ hasStakesError NOTIFY stakesErrorChanged)

public:
    /// Most quick-stake values the text may hold.
    static constexpr int maxStakes = 8;

    /// Reads the settings and the kind `session` has connected now (its stake settings are
    /// added with the kind's defaults, unsaved, when it has none). Nothing is saved. Both
    /// must outlive the view model.
    LadderSettingsViewModel(ISettingManager& settings, const StockSession& session,
                            QObject* parent = nullptr);

    /// The stake values of `text` in the order written, or none when it is not valid: split
    /// at commas, semicolons, spaces and tabs; 1 to 8 pieces; each a plain decimal (blanks
    /// and one sign before or after allowed, no exponent) above zero.
    static std::optional<QList<Decimal>> parse(const QString& text);
    /// `value` as "0.##" in the invariant culture.
    static QString text(const Decimal& value);

    QStringList depthTitles() const;
    const DepthOption& selectedDepth() const { return m_selectedDepth; }
    /// Keeps `option`; a new one stores its rungs as `WeightDepth` and saves.
    void setSelectedDepth(const DepthOption& option);
    int selectedDepthIndex() const;
    /// The option at `index`; an index outside the list does nothing.
    void setSelectedDepthIndex(int index);
    bool showTraded() const { return m_showTraded; }
    void setShowTraded(bool show);
    QString stakes() const { return m_stakes; }
    /// Keeps `text` and checks it: a valid text replaces the connected kind's presets and
    /// saves (without a connected kind nothing is stored); an invalid one sets
    /// `stakesError` and stores nothing.
    void setStakes(const QString& text);
    QString stakesError() const { return m_stakesError; }
    bool hasStakesError() const { return !m_stakesError.isEmpty(); }

Q_SIGNALS:
    void selectedDepthChanged();
    void showTradedChanged();
    void stakesChanged();
    void stakesErrorChanged();

private:
    /// Applies `change` to the settings record and saves, unless the constructor is filling.
    void store(const std::function<void(AppSettings&)>& change);
    void setStakesError(const QString& error);

    ISettingManager* m_settings;
    /// The kind whose stake presets this page edits; none without a connected exchange.
    std::optional<StockType> m_stakeKind;
    DepthOption m_selectedDepth{QString(), -1};
    bool m_showTraded = false;
    QString m_stakes;
    QString m_stakesError;
    bool m_filling = false;
};

} // namespace vexlane
