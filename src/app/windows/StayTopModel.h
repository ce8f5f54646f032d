#pragma once

#include <memory>

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QWindow;

namespace vexlane {

class ISettingManager;

/// Which windows a stay-on-top toggle serves; each scope remembers its own choice.
enum class StayTopScope : int {
    Main = 0,  ///< the main window: the StayTopMain setting
    Trade = 1, ///< the trading windows: the StayTopTrade setting
};

/// The model of a pin toggle that keeps its window above all others and remembers the
/// choice in the settings, one flag per scope. Every toggle of a scope shares that flag:
/// switching one changes what the next window of the scope starts with, not the other open
/// windows. UI thread only.
class StayTopModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by StayTopHook when its view reaches a window")
    /// Whether the window stays on top; the toggle's checked state.
    Q_PROPERTY(bool stayTop READ stayTop WRITE setStayTop NOTIFY stayTopChanged)

public:
    /// A model for `window` (may be null) whose changes are saved through `settings` (may be
    /// null: the window alone changes). Starts off; see attach().
    StayTopModel(QWindow* window, StayTopScope scope, ISettingManager* settings,
                 QObject* parent = nullptr);
    ~StayTopModel() override;

    /// A model for `window` that starts with the remembered flag of `scope`, already applied
    /// to the window, without saving anything.
    static std::unique_ptr<StayTopModel> attach(QWindow& window, StayTopScope scope,
                                                ISettingManager* settings);

    bool stayTop() const { return m_stayTop; }
    /// A new value sets the window's flag and stores and saves the scope's setting; the
    /// same value does nothing.
    void setStayTop(bool stayTop);

    /// The stored flag of the model's scope; false without a settings manager.
    bool remembered() const;

Q_SIGNALS:
    void stayTopChanged();

private:
    void apply();

    QPointer<QWindow> m_window;
    StayTopScope m_scope;
    QPointer<ISettingManager> m_settings;
    bool m_stayTop = false;
};

/// The part of a stay-on-top view that makes its model: once the view is complete and in a
/// window, it makes a StayTopModel for that window and its `scope`, with the settings
/// manager of the service container, and keeps it for its own life. Outside a window it does
/// nothing and `model` stays null.
class StayTopHook : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    /// The scope's number (StayTopScope); read once, when the model is made. Trade at first.
    Q_PROPERTY(int scope READ scope WRITE setScope NOTIFY scopeChanged)
    /// The model; null until the view reaches a window.
    Q_PROPERTY(vexlane::StayTopModel* model READ model NOTIFY modelChanged)

public:
    explicit StayTopHook(QQuickItem* parent = nullptr);
    ~StayTopHook() override;

    int scope() const { return int(m_scope); }
    void setScope(int scope);
    StayTopModel* model() const { return m_model.get(); }

Q_SIGNALS:
    void scopeChanged();
    void modelChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void makeModel();

    StayTopScope m_scope = StayTopScope::Trade;
    std::unique_ptr<StayTopModel> m_model;
};

} // namespace vexlane
