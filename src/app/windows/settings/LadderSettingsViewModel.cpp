/*
 * Turns the ladder page's inputs into changes of the settings record. Each setter drops an equal
 * value, keeps a new one, passes the record change to store and then signals. store does nothing
 * while m_filling is set, so the constructor can run the stored values through the same setters
 * without saving. The stake text takes one step more: parse must accept it before it reaches the
 * presets.
 */
#include "app/windows/settings/LadderSettingsViewModel.h"

#include <algorithm>

#include <QRegularExpression>

#include "app/format/DisplayText.h"
#include "app/localization/Loc.h"
#include "app/services/StockSession.h"
#include "app/settings/ISettingManager.h"
#include "base/SetIfChanged.h"
#include "base/format/Format.h"

namespace vexlane {

using namespace Qt::StringLiterals;

LadderSettingsViewModel::LadderSettingsViewModel(ISettingManager& settings,
                                                 const StockSession& session, QObject* parent)
    : QObject(parent), m_settings(&settings)
{
    m_filling = true;
    AppSettings& record = settings.settings();
    const QList<DepthOption>& depths = DepthOption::all();
    const auto found = std::find_if(depths.begin(), depths.end(), [&](const DepthOption& o) {
        return o.rungs == record.weightDepth;
    });
    setSelectedDepth(found != depths.end() ? *found : depths.front());
    setShowTraded(record.showTraded);
    m_stakeKind = session.currentType();
    QStringList texts;
    if (m_stakeKind) {
        for (const Decimal& preset : record.stakesFor(*m_stakeKind).stakePresets)
            texts.append(text(preset));
    }
    // Without a connected kind or presets the joined text is empty and equals the initial
    // m_stakes. setStakes then returns before parsing, so the page opens without an error although
    // parse refuses an empty text.
    setStakes(texts.join(u", "_s));
    m_filling = false;
}

std::optional<QList<Decimal>> LadderSettingsViewModel::parse(const QString& text)
{
    // A comma always separates and is never a decimal sign: "2,5" gives the two stakes 2 and 5,
    // while "2.5; 10" gives 2.5 and 10. Empty pieces are skipped, so doubled or trailing
    // separators do no harm.
    static const QRegularExpression separators(u"[,; \\t]"_s);
    const QStringList pieces = text.split(separators, Qt::SkipEmptyParts);
    if (pieces.isEmpty() || pieces.size() > maxStakes)
        return std::nullopt;
    QList<Decimal> values;
    values.reserve(pieces.size());
    for (const QString& piece : pieces) {
        // Read as the stake box reads it: a preset becomes the ladder's stake in one click.
        const std::optional<Decimal> value = parseTypedDecimal(piece);
        // One bad piece refuses the whole text, so a partly read list never replaces the presets.
        if (!value || *value <= Decimal(0))
            return std::nullopt;
        values.append(*value);
    }
    return values;
}

QString LadderSettingsViewModel::text(const Decimal& value)
{
    return formatDecimal(value, u"0.##");
}

QStringList LadderSettingsViewModel::depthTitles() const
{
    QStringList titles;
    for (const DepthOption& option : DepthOption::all())
        titles.append(option.title);
    return titles;
}

void LadderSettingsViewModel::setSelectedDepth(const DepthOption& option)
{
    if (!setIfChanged(m_selectedDepth, option))
        return;
    store([rungs = option.rungs](AppSettings& s) { s.weightDepth = rungs; });
    Q_EMIT selectedDepthChanged();
}

int LadderSettingsViewModel::selectedDepthIndex() const
{
    // The constructor always selects an entry of the list, which replaces the initial depth of -1
    // rungs, so a match is found here.
    return int(DepthOption::all().indexOf(m_selectedDepth));
}

void LadderSettingsViewModel::setSelectedDepthIndex(int index)
{
    const QList<DepthOption>& all = DepthOption::all();
    if (index < 0 || index >= all.size())
        return;
    setSelectedDepth(all[index]);
}

void LadderSettingsViewModel::setShowTraded(bool show)
{
    if (!setIfChanged(m_showTraded, show))
        return;
    store([show](AppSettings& s) { s.showTraded = show; });
    Q_EMIT showTradedChanged();
}

void LadderSettingsViewModel::setStakes(const QString& text)
{
    if (!setIfChanged(m_stakes, text))
        return;
    const std::optional<QList<Decimal>> values = parse(text);
    // The typed text is already in m_stakes, so a refused one stays in the box beside its error
    // while the settings keep the last valid presets.
    if (!values) {
        setStakesError(Loc::instance().t(u"Ladder_StakeHint"_s, maxStakes));
    } else {
        setStakesError(QString());
        if (m_stakeKind) {
            // Capturing values by reference is sound because store runs the change before it
            // returns and does not keep it.
            store([kind = *m_stakeKind, &values](AppSettings& s) {
                s.stakesFor(kind).stakePresets = *values;
            });
        }
    }
    Q_EMIT stakesChanged();
}

void LadderSettingsViewModel::store(const std::function<void(AppSettings&)>& change)
{
    if (m_filling)
        return;
    change(m_settings->settings());
    m_settings->save();
}

void LadderSettingsViewModel::setStakesError(const QString& error)
{
    if (!setIfChanged(m_stakesError, error))
        return;
    Q_EMIT stakesErrorChanged();
}

} // namespace vexlane
