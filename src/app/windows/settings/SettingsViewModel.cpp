/*
 * Assembles the settings window's pages and describes its exchange tabs. create builds each page
 * from the shared services and moves them all into one Pages value, which the view model then
 * owns; the getters hand out plain pointers that stay valid only as long as it lives.
 */
#include "app/windows/settings/SettingsViewModel.h"

#include <QVariantMap>

#include "api/StockCatalog.h"
#include "app/localization/Loc.h"
#include "app/services/AppServices.h"
#include "app/services/StockSession.h"
#include "app/windows/main/StockBrand.h"

namespace vexlane {

using namespace Qt::StringLiterals;

SettingsViewModel::SettingsViewModel(Pages pages, QObject* parent)
    : QObject(parent), m_pages(std::move(pages))
{
}

SettingsViewModel::~SettingsViewModel() = default;

std::unique_ptr<SettingsViewModel> SettingsViewModel::create(AppServices& services)
{
    StockSession& session = services.session();
    Pages pages;
    pages.general = std::make_unique<GeneralViewModel>(services.settings(), services.loc());
    pages.sounds = std::make_unique<SoundViewModel>(services.settings(), services.sounds());
    pages.ladder = std::make_unique<LadderSettingsViewModel>(services.settings(), session);
    pages.diagnostics = std::make_unique<DiagnosticsViewModel>(
        services.settings(), session, services.balance(), services.telemetry());
    // The lambda asks the session on each call, so a key saved later reaches the adapter connected
    // by then. It holds the session by reference, so the session must outlive the commands that
    // call it.
    pages.polymarket = std::make_unique<PolymarketSettingsViewModel>(
        services.relayerKey(), services.secretStore(), [&session] { return session.current(); });
    return std::make_unique<SettingsViewModel>(std::move(pages));
}

QVariantList SettingsViewModel::stockTabs() const
{
    QVariantList tabs;
    // The list is built anew on each call from the catalogue, and only the Polymarket entry gets
    // hasSettings set.
    for (StockType kind : StockCatalog::all()) {
        tabs.append(QVariantMap{
            {u"kind"_s, int(kind)},
            {u"name"_s, StockBrand::name(kind)},
            {u"logo"_s, StockBrand::logo(kind)},
            {u"hasSettings"_s, kind == StockType::Polymarket},
        });
    }
    return tabs;
}

} // namespace vexlane
