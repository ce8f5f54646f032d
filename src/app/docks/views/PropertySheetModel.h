#pragma once

#include <array>
#include <memory>

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "app/docks/models/DocksViewModel.h"

namespace vexlane {

class EngineTaskSetting;
class LimitTaskSetting;
class Loc;

/// The property sheet of the properties panel: the setting the workspace model selected,
/// one row per value of a limit task setting in the categories Market (market and runner
/// ids), Order (side, price, size, keep in play) and Task (name), labelled in the current
/// language. Only a selected draft's setting can be edited, and never its ids; each edit
/// that changes a value writes it into the draft's setting and saves the draft once. A
/// price or size that does not read as a number marks its row invalid and changes nothing.
///
/// It follows the model it is given: the rows are made again only when the selected
/// setting becomes another object, so a refresh that keeps it leaves an edit in progress
/// alone. Given none, it holds no connection to the last one. UI thread only.
class PropertySheetModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    /// The workspace model whose selected setting is shown; none shows nothing.
    Q_PROPERTY(vexlane::DocksViewModel* viewModel READ viewModel WRITE setViewModel NOTIFY
                   viewModelChanged)
    /// True unless the selected draft's setting is shown.
    Q_PROPERTY(bool readOnly READ readOnly NOTIFY readOnlyChanged)
    /// Whether a setting is shown (else the panel shows its table).
    Q_PROPERTY(bool shows READ shows NOTIFY showsChanged)

public:
    /// The values of the setting, in the order of the sheet.
    enum class Field { MarketId, RunnerId, Side, Price, Size, KeepInPlay, Name };
    Q_ENUM(Field)
    /// How a row's value is edited.
    enum class Editor { Text, Choice, Number, Check };
    Q_ENUM(Editor)

    enum Role {
        FieldRole = Qt::UserRole + 1,
        CategoryRole, ///< the category's text
        LabelRole,    ///< the value's name
        EditorRole,   ///< an Editor
        TextRole,     ///< the value as text (the chosen member's name for a choice)
        CheckedRole,  ///< a check box's state
        ChoiceRole,   ///< the chosen member's index
        ChoicesRole,  ///< the members' names
        EditableRole, ///< whether the value may be edited now
        InvalidRole,  ///< the last text typed for a number was not one
    };

    static constexpr int kFieldCount = 7;

    /// Labels from `loc` (the program's texts when none).
    explicit PropertySheetModel(QObject* parent = nullptr);
    explicit PropertySheetModel(Loc& loc, QObject* parent = nullptr);
    ~PropertySheetModel() override;

    DocksViewModel* viewModel() const { return m_viewModel; }
    void setViewModel(DocksViewModel* value);
    bool readOnly() const { return m_readOnly; }
    bool shows() const { return m_shows; }
    /// The setting the rows show; none while nothing is shown.
    const EngineTaskSetting* setting() const { return m_setting.get(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Commits typed text to a text or number row; false when it was refused (read-only,
    /// not a number).
    Q_INVOKABLE bool setText(int row, const QString& text);
    /// Commits a check box's state.
    Q_INVOKABLE bool setChecked(int row, bool checked);
    /// Commits the member at `index` of a choice row.
    Q_INVOKABLE bool setChoice(int row, int index);

Q_SIGNALS:
    void viewModelChanged();
    void readOnlyChanged();
    void showsChanged();

private:
    void show();
    void relabel();
    /// The draft's setting when it may be edited through `row`; none otherwise.
    LimitTaskSetting* editable(int row) const;
    const LimitTaskSetting* limit() const;
    /// After a changed value: the row shows it and the draft is saved.
    void committed(int row);
    void setInvalid(int row, bool invalid);

    Loc& m_loc;
    QPointer<DocksViewModel> m_viewModel;
    std::array<QMetaObject::Connection, 3> m_watch;
    std::shared_ptr<const EngineTaskSetting> m_setting;
    std::array<bool, kFieldCount> m_invalid{};
    bool m_readOnly = true;
    bool m_shows = false;
};

} // namespace vexlane
