#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace vexlane {

/// A value that follows its target in a few even steps over a set time, on a plain timer
/// (`StepFade` in QML): the fade of a small indicator that may change several times a
/// second. A QML animation or Timer would keep the scene graph's animation driver running,
/// and with it a frame of the whole window at the display's rate; this one makes a frame
/// per step. The first target is taken at once.
class StepFade : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(int durationMs READ durationMs WRITE setDurationMs NOTIFY durationMsChanged)
    Q_PROPERTY(double value READ value NOTIFY valueChanged)

public:
    static constexpr int kSteps = 4;

    explicit StepFade(QObject* parent = nullptr);

    double target() const { return m_to; }
    /// Starts a fade from the value shown now (a fade under way included) to `target`.
    void setTarget(double target);
    int durationMs() const { return m_durationMs; }
    void setDurationMs(int ms);
    double value() const { return m_value; }
    bool isFading() const { return m_timer.isActive(); }

Q_SIGNALS:
    void targetChanged();
    void durationMsChanged();
    void valueChanged();

private:
    void step();
    void show(double value);

    QTimer m_timer;
    double m_from = 0;
    double m_to = 0;
    double m_value = 0;
    int m_step = 0;
    int m_durationMs = 0;
    bool m_set = false;
};

} // namespace vexlane
