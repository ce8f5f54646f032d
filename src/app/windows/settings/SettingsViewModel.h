#pragma once

#include <memory>

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/windows/settings/DiagnosticsViewModel.h"
#include "app/windows/settings/GeneralViewModel.h"
#include "app/windows/settings/LadderSettingsViewModel.h"
#include "app/windows/settings/PolymarketSettingsViewModel.h"
#include "app/windows/settings/SoundViewModel.h"

namespace vexlane {

class AppServices;

/// What the settings window shows: the view models of its four fixed pages and of the
/// relayer-key page, all made when the window opens, and one exchange tab per kind of this
/// build. Holds no state of its own. UI thread only.
class SettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SettingsWindow")
    Q_PROPERTY(vexlane::GeneralViewModel* general READ general CONSTANT)
    Q_PROPERTY(vexlane::SoundViewModel* sounds READ sounds CONSTANT)
    Q_PROPERTY(vexlane::LadderSettingsViewModel* ladder READ ladder CONSTANT)
    Q_PROPERTY(vexlane::DiagnosticsViewModel* diagnostics READ diagnostics CONSTANT)
    Q_PROPERTY(vexlane::PolymarketSettingsViewModel* polymarket READ polymarket CONSTANT)
    /// One entry per exchange kind of this build, in catalogue order: {kind (the StockType
    /// number), name (the brand name, never translated), logo (the logo's address, or
    /// empty), hasSettings (whether the kind has a page of its own)}.
    Q_PROPERTY(QVariantList stockTabs READ stockTabs CONSTANT)

public:
    struct Pages {
        std::unique_ptr<GeneralViewModel> general;
        std::unique_ptr<SoundViewModel> sounds;
        std::unique_ptr<LadderSettingsViewModel> ladder;
        std::unique_ptr<DiagnosticsViewModel> diagnostics;
        std::unique_ptr<PolymarketSettingsViewModel> polymarket;
    };

    explicit SettingsViewModel(Pages pages, QObject* parent = nullptr);
    ~SettingsViewModel() override;

    /// Every page made from `services` now.
    static std::unique_ptr<SettingsViewModel> create(AppServices& services);

    GeneralViewModel* general() const { return m_pages.general.get(); }
    SoundViewModel* sounds() const { return m_pages.sounds.get(); }
    LadderSettingsViewModel* ladder() const { return m_pages.ladder.get(); }
    DiagnosticsViewModel* diagnostics() const { return m_pages.diagnostics.get(); }
    PolymarketSettingsViewModel* polymarket() const { return m_pages.polymarket.get(); }
    QVariantList stockTabs() const;

private:
    Pages m_pages;
};

} // namespace vexlane
