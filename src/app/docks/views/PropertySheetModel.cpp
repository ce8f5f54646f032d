/*
 * Presents the selected limit task setting as a list of seven rows and writes edits back into the
 * draft that holds it. Signals of the view model lead to show(), which compares the new state with
 * the stored one and announces what differs. Edits enter through setText(), setChecked() or
 * setChoice(); these ask editable() for a writable setting, compare the value and call committed()
 * on a change. A row number indexes both rowInfos() and m_invalid, so the two share one order.
 */
#include "app/docks/views/PropertySheetModel.h"

#include "app/format/DisplayText.h"
#include "app/localization/Loc.h"
#include "app/services/IAutomationService.h"
#include "base/SetIfChanged.h"
#include "engine/tasks/EngineTaskSetting.h"

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

using Field = PropertySheetModel::Field;
using Editor = PropertySheetModel::Editor;

struct RowInfo {
    Field field;
    QString labelKey;
    QString categoryKey;
    Editor editor;
    bool neverEditable;
};

// Indexed by row, so the entries stand in the order of Field: row 3 is Price, edited as a number.
// The ids carry neverEditable, which editable() checks.
const std::array<RowInfo, PropertySheetModel::kFieldCount>& rowInfos()
{
    static const std::array<RowInfo, PropertySheetModel::kFieldCount> infos = {{
        {Field::MarketId, u"Setting_MarketId"_s, u"Setting_Category_Market"_s, Editor::Text, true},
        {Field::RunnerId, u"Setting_RunnerId"_s, u"Setting_Category_Market"_s, Editor::Text, true},
        {Field::Side, u"Setting_Side"_s, u"Setting_Category_Order"_s, Editor::Choice, false},
        {Field::Price, u"Setting_Price"_s, u"Setting_Category_Order"_s, Editor::Number, false},
        {Field::Size, u"Setting_Size"_s, u"Setting_Category_Order"_s, Editor::Number, false},
        {Field::KeepInPlay, u"Setting_KeepInPlay"_s, u"Setting_Category_Order"_s, Editor::Check,
         false},
        {Field::Name, u"Setting_Name"_s, u"Setting_Category_Task"_s, Editor::Text, false},
    }};
    return infos;
}

/// The members of StockSide by their names, in the order of their values.
const QStringList& sideNames()
{
    static const QStringList names = {u"Back"_s, u"Lay"_s};
    return names;
}

// Side is looked up by its number, 0 giving Back and 1 Lay; value() gives an empty text for a
// number outside the list. An unset id or name also reads as empty, and KeepInPlay has no text
// because CheckedRole carries its state.
QString textOf(const LimitTaskSetting& s, Field field)
{
    switch (field) {
    case Field::MarketId:
        return s.marketId.value_or(QString());
    case Field::RunnerId:
        return s.runnerId.value_or(QString());
    case Field::Side:
        return sideNames().value(int(s.side));
    case Field::Price:
        return s.price.toString();
    case Field::Size:
        return s.size.toString();
    case Field::KeepInPlay:
        return QString();
    case Field::Name:
        return s.name.value_or(QString());
    }
    return QString();
}

} // namespace

PropertySheetModel::PropertySheetModel(QObject* parent)
    : PropertySheetModel(Loc::instance(), parent)
{
}

PropertySheetModel::PropertySheetModel(Loc& loc, QObject* parent)
    : QAbstractListModel(parent), m_loc(loc)
{
    connect(&m_loc, &Loc::languageChanged, this, &PropertySheetModel::relabel);
}

PropertySheetModel::~PropertySheetModel() = default;

void PropertySheetModel::setViewModel(DocksViewModel* value)
{
    if (m_viewModel == value)
        return;
    // Without this the old model's signals would still reach show() after a switch. On the first
    // call the connections are default-made, and disconnecting those does nothing.
    for (QMetaObject::Connection& c : m_watch)
        disconnect(c);
    m_viewModel = value;
    if (value) {
        m_watch = {
            connect(value, &DocksViewModel::selectedSettingChanged, this,
                    &PropertySheetModel::show),
            connect(value, &DocksViewModel::settingsReadOnlyChanged, this,
                    &PropertySheetModel::show),
            connect(value, &DocksViewModel::showsSettingsChanged, this, &PropertySheetModel::show),
        };
    }
    show();
    Q_EMIT viewModelChanged();
}

void PropertySheetModel::show()
{
    const bool readOnly = !m_viewModel || m_viewModel->settingsReadOnly();
    const bool shows = m_viewModel && m_viewModel->showsSettings();
    std::shared_ptr<const EngineTaskSetting> setting =
        m_viewModel ? m_viewModel->selectedSetting() : nullptr;

    // Compares the objects, not their values. The stored shared_ptr keeps the old setting alive,
    // so a new one cannot turn up at the same address and pass for it. The invalid marks belong to
    // texts typed for the old setting, so they are cleared within the reset.
    if (setting != m_setting) {
        beginResetModel();
        m_setting = std::move(setting);
        m_invalid.fill(false);
        endResetModel();
    }
    // Comes after the reset so that rowCount() already counts the new setting's rows. EditableRole
    // depends on this flag, so the rows are announced along with the property.
    if (setIfChanged(m_readOnly, readOnly)) {
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0), index(rowCount() - 1), {EditableRole});
        Q_EMIT readOnlyChanged();
    }
    if (setIfChanged(m_shows, shows)) {
        Q_EMIT showsChanged();
    }
}

void PropertySheetModel::relabel()
{
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {CategoryRole, LabelRole});
}

const LimitTaskSetting* PropertySheetModel::limit() const
{
    return dynamic_cast<const LimitTaskSetting*>(m_setting.get());
}

LimitTaskSetting* PropertySheetModel::editable(int row) const
{
    // The row bounds are tested before the row indexes rowInfos(). Without a limit setting
    // rowCount() is 0, so any row is refused here.
    if (m_readOnly || !m_viewModel || row < 0 || row >= rowCount() ||
        rowInfos()[size_t(row)].neverEditable)
        return nullptr;
    // Only the selected draft's own object is written: it is what the service saves.
    const std::optional<TaskDraft>& draft = m_viewModel->selectedDraft();
    if (!draft || draft->setting.get() != m_setting.get())
        return nullptr;
    return dynamic_cast<LimitTaskSetting*>(draft->setting.get());
}

int PropertySheetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !limit() ? 0 : kFieldCount;
}

QVariant PropertySheetModel::data(const QModelIndex& index, int role) const
{
    const LimitTaskSetting* s = limit();
    // Turns away a row outside 0 to 6 before it indexes the arrays below.
    if (!s || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RowInfo& info = rowInfos()[size_t(index.row())];
    switch (role) {
    case FieldRole:
        return QVariant::fromValue(info.field);
    case CategoryRole:
        return m_loc.gridText(info.categoryKey);
    case Qt::DisplayRole:
    case LabelRole:
        return m_loc.gridText(info.labelKey);
    case EditorRole:
        return QVariant::fromValue(info.editor);
    case TextRole:
        return textOf(*s, info.field);
    case CheckedRole:
        return info.field == Field::KeepInPlay && s->keepInPlay;
    case ChoiceRole:
        return info.field == Field::Side ? int(s->side) : -1;
    case ChoicesRole:
        return info.field == Field::Side ? sideNames() : QStringList();
    case EditableRole:
        return editable(index.row()) != nullptr;
    case InvalidRole:
        return m_invalid[size_t(index.row())];
    default:
        return {};
    }
}

QHash<int, QByteArray> PropertySheetModel::roleNames() const
{
    return {
        {FieldRole, "field"},       {CategoryRole, "category"}, {LabelRole, "label"},
        {EditorRole, "editor"},     {TextRole, "text"},         {CheckedRole, "checked"},
        {ChoiceRole, "choice"},     {ChoicesRole, "choices"},   {EditableRole, "editable"},
        {InvalidRole, "invalid"},
    };
}

bool PropertySheetModel::setText(int row, const QString& text)
{
    LimitTaskSetting* s = editable(row);
    if (!s)
        return false;
    const Field field = rowInfos()[size_t(row)].field;
    if (field == Field::Name) {
        if (s->name == text)
            return true;
        s->name = text;
        committed(row);
        return true;
    }
    if (field != Field::Price && field != Field::Size)
        return false;
    const std::optional<Decimal> value = parseTypedDecimal(text);
    if (!value) {
        setInvalid(row, true);
        return false;
    }
    // The mark is cleared before the comparison, since typing the old value again must clear it
    // too: with a price of 2.5, a text that is no number marks the row, and 2.5 typed afterwards
    // unmarks it and returns true without a save.
    setInvalid(row, false);
    Decimal& target = field == Field::Price ? s->price : s->size;
    // The same amount written again is no edit; its written scale is not one either.
    if (target == *value)
        return true;
    target = *value;
    committed(row);
    return true;
}

bool PropertySheetModel::setChecked(int row, bool checked)
{
    LimitTaskSetting* s = editable(row);
    if (!s || rowInfos()[size_t(row)].field != Field::KeepInPlay)
        return false;
    if (setIfChanged(s->keepInPlay, checked)) {
        committed(row);
    }
    return true;
}

bool PropertySheetModel::setChoice(int row, int index)
{
    LimitTaskSetting* s = editable(row);
    // The index is tested before the cast below, so only 0 and 1 become a StockSide.
    if (!s || rowInfos()[size_t(row)].field != Field::Side || index < 0 ||
        index >= sideNames().size())
        return false;
    const auto side = StockSide(index);
    if (setIfChanged(s->side, side)) {
        committed(row);
    }
    return true;
}

// Must follow a successful editable(row), which has shown that the view model and its selected
// draft exist; both are used here unchecked. The setting already holds the new value, so the views
// and the save both see it.
void PropertySheetModel::committed(int row)
{
    Q_EMIT dataChanged(index(row), index(row), {TextRole, CheckedRole, ChoiceRole});
    m_viewModel->automation().saveDraft(*m_viewModel->selectedDraft());
}

void PropertySheetModel::setInvalid(int row, bool invalid)
{
    if (m_invalid[size_t(row)] == invalid)
        return;
    m_invalid[size_t(row)] = invalid;
    Q_EMIT dataChanged(index(row), index(row), {InvalidRole});
}

} // namespace vexlane
