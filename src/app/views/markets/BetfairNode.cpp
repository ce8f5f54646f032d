/*
 * Holds the state of one Betfair tree row and raises change signals when a setter alters a value.
 * It also gives typed access to child nodes, can swap them for a placeholder, and passes expansion
 * on to a callback.
 */
#include "app/views/markets/BetfairNode.h"

#include "base/SetIfChanged.h"

namespace vexlane {

BetfairNode::BetfairNode(QObject* parent) : TreeNode(parent) {}

BetfairNode::~BetfairNode() = default;

// The cast is unchecked, so every child has to be a BetfairNode.
QList<BetfairNode*> BetfairNode::nodes() const
{
    QList<BetfairNode*> out;
    out.reserve(childCount());
    for (TreeNode* child : childNodes())
        out.append(static_cast<BetfairNode*>(child));
    return out;
}

BetfairNode* BetfairNode::nodeAt(int i) const
{
    return static_cast<BetfairNode*>(childAt(i));
}

void BetfairNode::expect(const QString& text)
{
    auto* placeholder = new BetfairNode;
    placeholder->kind = BetfairNodeKind::Placeholder;
    placeholder->name = text;
    replaceChildren({placeholder});
}

void BetfairNode::setIsLive(bool live)
{
    if (setIfChanged(m_isLive, live))
        Q_EMIT isLiveChanged();
}

void BetfairNode::setClockStopped(bool stopped)
{
    if (setIfChanged(m_clockStopped, stopped))
        Q_EMIT clockStoppedChanged();
}

void BetfairNode::setVolumeText(const std::optional<QString>& text)
{
    if (setIfChanged(m_volumeText, text))
        Q_EMIT volumeTextChanged();
}

// Any change raises all three signals, even from one clock text to another.
void BetfairNode::setClock(const std::optional<QString>& clock)
{
    if (!setIfChanged(m_clock, clock))
        return;
    Q_EMIT hasClockChanged();
    Q_EMIT hasDetailChanged();
    Q_EMIT clockChanged();
}

void BetfairNode::setScoreText(const std::optional<QString>& text)
{
    if (!setIfChanged(m_scoreText, text))
        return;
    Q_EMIT hasScoreChanged();
    Q_EMIT scoreTextChanged();
}

void BetfairNode::expanding()
{
    // The callback is optional; with none set, expanding does nothing here.
    if (opened)
        opened(this);
}

} // namespace vexlane
