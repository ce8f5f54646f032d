#pragma once

#include <limits>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vexlane {

class ISettingManager;

/// The height of a ladder column's orders strip, the last row of the column's stack: the
/// user sets it with the splitter above it, the last height set is stored (`ordersHeight`)
/// for columns opened later, the strip never leaves the ladder less than 80 pixels, and it
/// grows back to the user's height when room comes back. The view reports the stack's
/// height and the strip's shown state; it lays the row out at rowHeight within rowMinimum
/// and rowMaximum. The stored height is read once, when the settings are given, and written
/// only when a splitter drag ends. UI thread only.
class OrdersRowClamp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The settings manager (an ISettingManager); none: the strip starts at 216 and drags
    /// are not stored. Read once, when first set.
    Q_PROPERTY(QObject* settings READ settingsObject WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(double rowHeight READ rowHeight NOTIFY rowChanged)
    Q_PROPERTY(double rowMinimum READ rowMinimum NOTIFY rowChanged)
    Q_PROPERTY(double rowMaximum READ rowMaximum NOTIFY rowChanged)
    /// The height the user wants for the strip.
    Q_PROPERTY(double remembered READ remembered NOTIFY rememberedChanged)
    /// The strip is lower than the remembered height for lack of room.
    Q_PROPERTY(bool clamped READ clamped NOTIFY rememberedChanged)

public:
    static constexpr double kDefaultHeight = 216;
    /// The room the ladder keeps above the strip.
    static constexpr double kLadderRoom = 80;
    /// The least height the splitter leaves the strip, room allowing.
    static constexpr double kMinHeight = 60;

    explicit OrdersRowClamp(QObject* parent = nullptr);
    /// A clamp whose stored height lives in `settings` (null: none).
    explicit OrdersRowClamp(ISettingManager* settings, QObject* parent = nullptr);
    ~OrdersRowClamp() override;

    QObject* settingsObject() const;
    void setSettings(QObject* settings);

    double rowHeight() const { return m_height; }
    double rowMinimum() const { return m_minimum; }
    double rowMaximum() const { return m_maximum; }
    double remembered() const { return m_remembered; }
    bool clamped() const { return m_clamped; }

    /// The column was attached or its strip was shown or hidden: shown, the strip takes the
    /// remembered height as far as the room allows; hidden, it collapses to 0 and keeps the
    /// height it had (unless that was cut for room).
    Q_INVOKABLE void apply(bool shown, double stackHeight);
    /// The stack is `stackHeight` high now: the strip's limits follow, and a shown strip
    /// shrinks for lack of room or grows back towards the remembered height.
    Q_INVOKABLE void clamp(bool shown, double stackHeight);
    /// The splitter puts the strip at `height`, kept within the row's limits.
    Q_INVOKABLE void drag(double height);
    /// A splitter drag ended: the strip's height becomes the remembered one and, with
    /// settings, is stored and saved. Returns the height stored; none when nothing was.
    Q_INVOKABLE void endDrag() { dragEnded(); }
    std::optional<double> dragEnded();

Q_SIGNALS:
    void settingsChanged();
    void rowChanged();
    void rememberedChanged();

private:
    void setRow(double height, double minimum, double maximum);
    void setRemembered(double height, bool clamped);

    QPointer<ISettingManager> m_settings;
    bool m_settingsRead = false;
    double m_height = kDefaultHeight;
    double m_minimum = 0;
    double m_maximum = std::numeric_limits<double>::max();
    double m_remembered = kDefaultHeight;
    bool m_clamped = false;
};

} // namespace vexlane
