#include "app/views/markets/MarketNode.h"

#include <QPointer>

#include "base/Logger.h"
#include "base/SetIfChanged.h"
#include "base/async/Async.h"
#include "base/format/DateTimeFormat.h"
#include "base/format/Format.h"
#include "app/mvvm/RelayCommand.h"

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

// An empty string counts as missing, so the picture and time rules treat "" and no value alike.
bool present(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

const Logger& nodeLog()
{
    static const Logger log(u"Markets"_s);
    return log;
}

} // namespace

MarketNode::MarketNode(MarketNodeInit init, QObject* parent)
    : TreeNode(parent), m_init(std::move(init))
{
}

MarketNode::~MarketNode() = default;

MarketNode* MarketNode::placeholder()
{
    // Created without a parent, so whoever receives it has to take it over or delete it.
    return new MarketNode(MarketNodeInit{.displayName = u"\u2026"_s});
}

// Meant for one call per node: a second call would add another placeholder, and m_loading is not
// reset, so after a successful load the new loader would not run.
void MarketNode::setChildLoader(ChildLoader loader)
{
    m_childLoader = std::move(loader);
    appendChild(placeholder());
}

QCoro::Task<void> MarketNode::ensureLoadedAsync()
{
    if (m_loading || !m_childLoader)
        co_return;
    // Set before the first suspension, so a second call made during the wait returns at the check
    // above.
    m_loading = true;
    // Taken while the node surely exists. After the wait `this` may be gone, so the guard has to
    // be tested before a member is touched.
    const QPointer<MarketNode> alive(this);
    // A copy: the loader's captures must outlive its coroutine even when this node goes.
    const ChildLoader loader = m_childLoader;
    // Carries the exception out of the catch block, so the handler runs after the clean-up rather
    // than inside it.
    std::exception_ptr failure;
    try {
        QCoro::Task<QList<MarketNode*>> load = loader();
        QList<MarketNode*> children = co_await std::move(load);
        if (!alive) {
            // The tree was replaced or closed while the answer travelled.
            qDeleteAll(children);
            co_return;
        }
        QList<TreeNode*> nodes;
        nodes.reserve(children.size());
        for (MarketNode* child : children) {
            if (child)
                nodes.append(child);
        }
        replaceChildren(nodes);
    } catch (...) {
        failure = std::current_exception();
    }
    // Success leaves here with m_loading still true; that is what makes the load happen once.
    if (!failure || !alive)
        co_return;
    // Cleared before the handler runs, so the handler itself may start another load.
    m_loading = false;
    if (m_init.onError) {
        // Copied because the handler may delete this node, and its own std::function with it.
        // Nothing of the node is read after the call.
        const ErrorHandler onError = m_init.onError;
        onError(failure);
    }
}

// The unchecked casts here and in itemAt() rely on a rule: only MarketNode objects may be put
// under a MarketNode.
QList<MarketNode*> MarketNode::items() const
{
    QList<MarketNode*> out;
    out.reserve(childCount());
    for (TreeNode* child : childNodes())
        out.append(static_cast<MarketNode*>(child));
    return out;
}

MarketNode* MarketNode::itemAt(int i) const
{
    return static_cast<MarketNode*>(childAt(i));
}

void MarketNode::setToggleFavourite(std::function<void()> toggle)
{
    m_init.toggleFavourite = std::move(toggle);
}

void MarketNode::setLogo(const QImage& logo)
{
    // Compares cache keys, not pixels: copies of one QImage share a key, while the same picture
    // decoded twice has two and counts as new.
    if (m_logo.cacheKey() == logo.cacheKey() && m_logo.isNull() == logo.isNull())
        return;
    m_logo = logo;
    Q_EMIT showIconChanged();
    Q_EMIT showGlobeChanged();
    Q_EMIT logoChanged();
}

void MarketNode::setDetail(const std::optional<QString>& detail)
{
    if (!setIfChanged(m_init.detail, detail))
        return;
    Q_EMIT hasTimeChanged();
    Q_EMIT hasLiveTimeChanged();
    Q_EMIT detailChanged();
}

void MarketNode::setIsFavourite(bool favourite)
{
    if (!setIfChanged(m_init.isFavourite, favourite))
        return;
    Q_EMIT favouriteActionChanged();
    Q_EMIT isFavouriteChanged();
}

bool MarketNode::hasTime() const
{
    return present(m_init.detail) && !m_init.inPlay;
}

bool MarketNode::hasLiveTime() const
{
    return present(m_init.detail) && m_init.inPlay;
}

std::optional<QString> MarketNode::flagPath() const
{
    return flagPathOf(m_init.countryCode);
}

bool MarketNode::showArt() const
{
    return present(m_init.iconPath) && !flagPath() && !present(m_init.imageUrl);
}

bool MarketNode::showIcon() const
{
    // The last choice among the pictures. It does not test imageUrl, so the line icon can stand in
    // until the logo has arrived. It calls showGlobe(), which therefore must not call back here.
    return present(m_init.icon) && !showArt() && !flagPath() && !hasLogo() && !showGlobe();
}

bool MarketNode::showFolder() const
{
    return m_init.kind == MarketNodeKind::Event && !flagPath();
}

bool MarketNode::showGlobe() const
{
    // For browse levels whose id contains "sports|" (case matters) and which have no other picture
    // to show or wait for.
    return m_init.kind == MarketNodeKind::Type && !showArt() && !flagPath() && !hasLogo() &&
           !present(m_init.imageUrl) && m_init.id && m_init.id->contains(u"sports|"_s);
}

QString MarketNode::favouriteAction() const
{
    return m_init.isFavourite ? u"Remove from favourites"_s : u"Add to favourites"_s;
}

std::optional<QString> MarketNode::countText() const
{
    if (!m_init.count || *m_init.count <= 0)
        return std::nullopt;
    return QString::number(*m_init.count);
}

std::optional<QString> MarketNode::volumeText() const
{
    return volumeTextOf(m_init.volume);
}

std::optional<QString> MarketNode::startText() const
{
    return startTextIn(m_init.start, QTimeZone::systemTimeZone());
}

void MarketNode::toggleFavourite()
{
    if (m_init.toggleFavourite) {
        // A copy: the toggle may rebuild the tree that holds this node.
        const std::function<void()> toggle = m_init.toggleFavourite;
        toggle();
    }
}

RelayCommand* MarketNode::toggleFavouriteCommand()
{
    // Built on first use and owned by this node, so the captured `this` cannot outlive it. The
    // lambda looks up the toggle when run, so a later setToggleFavourite() takes effect without a
    // new command.
    if (!m_toggleFavouriteCommand)
        m_toggleFavouriteCommand =
            new RelayCommand(std::function<void()>([this] { toggleFavourite(); }), {}, this);
    return m_toggleFavouriteCommand;
}

std::optional<QString> MarketNode::volumeTextOf(const Decimal& volume)
{
    static const Decimal thousand(1000);
    static const Decimal million(1000000);
    if (volume <= Decimal::zero())
        return std::nullopt;
    if (volume < thousand)
        return u"$"_s + formatDecimal(volume.round(MidpointRounding::ToEven), u"0");
    // Ties go to the even number: 1,500 gives 1.5 and "$2K", and 2,500 gives 2.5 and also "$2K".
    if (volume < million)
        return u"$"_s + formatDecimal((volume / thousand).round(MidpointRounding::ToEven), u"0") +
               u"K"_s;
    return u"$"_s + formatDecimal(volume / million, u"0.#") + u"M"_s;
}

std::optional<QString> MarketNode::startTextIn(const std::optional<QDateTime>& start,
                                               const QTimeZone& zone)
{
    if (!start || !start->isValid())
        return std::nullopt;
    return formatDateTime(start->toTimeZone(zone), u"ddd d MMM yyyy, HH:mm");
}

std::optional<QString> MarketNode::flagPathOf(const std::optional<QString>& countryCode)
{
    // Only the length is tested; "GB" becomes ".../flags/gb.svg".
    if (!countryCode || countryCode->size() != 2)
        return std::nullopt;
    return u"qrc:/Vexlane/App/assets/flags/"_s + countryCode->toLower() + u".svg"_s;
}

void MarketNode::expanding()
{
    // Repeats the coroutine's own check so that reopening a loaded node starts no task. Load
    // errors are caught inside the coroutine; what can still reach detach() is an exception thrown
    // by onError.
    if (!m_loading && m_childLoader)
        detach(ensureLoadedAsync(), u"Market node load"_s, nodeLog());
}

} // namespace vexlane
