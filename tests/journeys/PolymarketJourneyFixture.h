#pragma once

#include <memory>

#include "JourneyFixture.h"
#include "JourneySteps.h"
#include "app/services/PolymarketRelayerKey.h"
#include "app/windows/connection/PolymarketViewModel.h"
#include "fakes/venues/PolymarketVenue.h"
#include "polymarket/stock/PolymarketStock.h"

namespace vexlane::test {

/// The program against the loopback Polymarket venue: the session's Polymarket adapter on
/// the venue's services and channels, the relayer key stored, and a login with the venue's
/// signer key.
class PolymarketJourneyFixture : public JourneyFixture {
protected:
    void SetUp() override
    {
        venue.open();
        JourneyFixture::SetUp();
        // The relayer key the user stored earlier: the session hands it to the adapter.
        await(services().relayerKey().saveAsync(
            QString::fromLatin1(fakes::PolymarketVenue::kRelayerKey)));
    }

    std::shared_ptr<BetStock> makeStock(StockType kind) override
    {
        if (kind != StockType::Polymarket)
            return nullptr;
        return std::make_shared<PolymarketStock>(stockOptions());
    }

    /// Where the session's adapter finds its venue: this fixture's, on the system clock.
    virtual PolymarketStockOptions stockOptions() const { return venue.stockOptions(nullptr); }

    /// Logs in with the account's signer key. A pasted key is verified at once (the venue
    /// hands out credentials and the card shows wallet and balance); Login then opens the
    /// main window.
    void logIn()
    {
        PolymarketViewModel& card =
            JourneyFixture::logIn<PolymarketViewModel>([this](PolymarketViewModel& c) {
                c.setSignerKey(QString::fromLatin1(fakes::PolymarketVenue::kSignerKey));
                EXPECT_TRUE(spinUntil([&] { return c.verified() && !c.isLoading(); }, 15'000))
                    << cardToasts.shown.join(u'\n').toStdString();
            });
        ASSERT_TRUE(card.verified()) << cardToasts.shown.join(u'\n').toStdString();
        ASSERT_NE(mainWindow(), nullptr);
    }

    /// The venue's book of a token as the grid shows it, in odds and money: the asks are
    /// where one backs, the bids where one lays.
    ShownBook venueBook(const QString& tokenId)
    {
        ShownBook out;
        const fakes::PolymarketVenue::Token* token =
            venue.marketOfToken(tokenId) ? venue.marketOfToken(tokenId)->token(tokenId) : nullptr;
        if (!token)
            return out;
        const auto add = [&](StockSide side, const fakes::venue::Levels& levels) {
            for (const auto& [price, shares] : levels)
                out[{side, (Decimal(1) / price).round(6)}] = (shares * price).round(2);
        };
        add(StockSide::Back, token->asks);
        add(StockSide::Lay, token->bids);
        return out;
    }

    bool gridShowsVenue(const GridViewModel& grid)
    {
        return gridShows(grid, [this](const QString& tokenId) { return venueBook(tokenId); });
    }

    int placeRequests()
    {
        return requestsTo(venue.clob(), QStringLiteral("POST"), QStringLiteral("/order"));
    }

    const QString& alpha() { return venue.markets()[0].tokens[0].id; }
    const QString& beta() { return venue.markets()[0].tokens[1].id; }

    fakes::PolymarketVenue venue;
};

} // namespace vexlane::test
