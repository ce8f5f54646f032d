// The service container: lazy singletons, what each is made with, the order they end in,
// view models per caller, and the QML singleton.
#include <gtest/gtest.h>

#include <memory>

#include <QQmlComponent>
#include <QQmlEngine>

#include "ServiceFakes.h"
#include "app/localization/Loc.h"
#include "app/services/AppServices.h"
#include "app/services/PolymarketRelayerKey.h"
#include "app/services/StockSession.h"
#include "app/services/TermsService.h"
#include "base/Error.h"
#include "common/TestSupport.h"
#include "fakes/FakeSecretStore.h"
#include "fakes/FakeStock.h"
#include "themes/toast/NotificationRelay.h"
#include "themes/toast/ToastQueue.h" // the relay's inline members need the whole queue

using namespace Qt::StringLiterals;

namespace vexlane {

// A view model of the test: made per caller with the caller's own toast relay.
struct ProbeViewModel {
    AppServices* services;
    NotificationRelay* relay;
};
// The type_identity argument carries no data and only selects the overload for this view model.
// The function stands in vexlane itself, outside the unnamed namespace, where argument-dependent
// lookup can find it.
std::unique_ptr<ProbeViewModel>
makeViewModel(AppServices& services, std::type_identity<ProbeViewModel>, NotificationRelay& relay)
{
    return std::make_unique<ProbeViewModel>(ProbeViewModel{&services, &relay});
}

namespace {

struct Counts {
    int telemetry = 0;
    int automation = 0;
};

// The factories hold references to `counts` and `journal`, and the telemetry writes its last entry
// while the container is being destroyed. Callers therefore declare both before the container, so
// that they outlive it.
AppServices::Factories countingFactories(Counts& counts, QStringList& journal)
{
    AppServices::Factories f;
    f.telemetry = [&](AppServices&) {
        ++counts.telemetry;
        return std::make_unique<test::JournalTelemetry>(
            journal, [&journal] { journal.append(u"telemetry destroyed"_s); });
    };
    f.automation = [&](AppServices&) {
        ++counts.automation;
        return std::make_unique<test::JournalAutomation>(journal);
    };
    f.stocks = [](StockType kind) {
        return std::make_shared<StockAdapter<fakes::FakeStock>>(kind);
    };
    f.secretStore = [](AppServices&) { return std::make_unique<fakes::FakeSecretStore>(); };
    return f;
}

TEST(AppServicesTest, SingletonsAreMadeOnceAndOnlyWhenFirstAsked)
{
    Counts counts;
    QStringList journal;
    AppServices services(countingFactories(counts, journal));
    // Constructing the container runs neither factory.
    EXPECT_EQ(counts.telemetry, 0);
    EXPECT_EQ(counts.automation, 0);

    StockSession& session = services.session();
    // Asking for the session alone brings in the telemetry and automation it is made with; the
    // direct requests further down find those same objects, so both counts stay at 1.
    EXPECT_EQ(counts.telemetry, 1);
    EXPECT_EQ(counts.automation, 1);
    EXPECT_EQ(&services.session(), &session);
    EXPECT_EQ(&services.telemetry(), &services.telemetry());
    services.automation();
    EXPECT_EQ(counts.telemetry, 1);
    EXPECT_EQ(counts.automation, 1);
}

TEST(AppServicesTest, TheSessionIsMadeWithTheContainersServices)
{
    Counts counts;
    QStringList journal;
    AppServices services(countingFactories(counts, journal));
    StockSession& session = services.session();
    test::await(session.loginAsync(StockType::Polymarket, u"a"_s, u"b"_s, u"c"_s));
    EXPECT_TRUE(test::await(session.activateAsync(StockType::Polymarket)));
    // Telemetry and automation write to one journal, so this single list shows that the session
    // got both from the container, and in which order it used them.
    EXPECT_EQ(journal,
              (QStringList{u"identify fake-account"_s, u"track 1"_s, u"start Polymarket"_s}));
    session.close();
    // The end of the automation shows only as a journal entry, so the event loop runs until it
    // arrives, while the journal and the container still live.
    ASSERT_TRUE(test::spinUntil([&] { return journal.contains(u"stopped"_s); }));
}

TEST(AppServicesTest, SetUpStepsReachTheSessionInRegistrationOrder)
{
    Counts counts;
    QStringList journal;
    test::JournalSetup a(journal, u"a"_s), b(journal, u"b"_s), c(journal, u"c"_s);
    AppServices::Factories f = countingFactories(counts, journal);
    // The order c, a, b differs from both the names and the declarations, so a container that
    // sorted the steps or took them as they were made would fail here. The factories return
    // references: the test owns the steps.
    f.setupSteps = {[&](AppServices&) -> IStockSetup& { return c; },
                    [&](AppServices&) -> IStockSetup& { return a; },
                    [&](AppServices&) -> IStockSetup& { return b; }};
    AppServices services(std::move(f));
    EXPECT_EQ(services.setupSteps(), (QList<IStockSetup*>{&c, &a, &b}));

    StockSession& session = services.session();
    test::await(session.loginAsync(StockType::BetDex, u"a"_s, u"b"_s, u"c"_s));
    EXPECT_TRUE(test::await(session.activateAsync(StockType::BetDex)));
    // Only the first three entries are compared: the steps come before anything else the session
    // journals.
    EXPECT_EQ(journal.mid(0, 3), (QStringList{u"setup c"_s, u"setup a"_s, u"setup b"_s}));
}

TEST(AppServicesTest, TheRelayerKeyIsTheOneSetUpStepAndKeepsItsKeyInTheContainersStore)
{
    Counts counts;
    QStringList journal;
    int stores = 0;
    AppServices::Factories f = countingFactories(counts, journal);
    f.secretStore = [&stores](AppServices&) {
        ++stores;
        return std::make_unique<fakes::FakeSecretStore>();
    };
    AppServices services(std::move(f));
    // No set-up steps were given to the factories, so this is the container's own list. Building
    // it makes the relayer key, which in turn makes the secret store, hence one store already.
    EXPECT_EQ(services.setupSteps(), (QList<IStockSetup*>{&services.relayerKey()}));
    EXPECT_EQ(stores, 1);
    test::await(services.relayerKey().saveAsync(u"key"_s));
    // A cast to a reference throws if the store is of another type. Finding the key here, with the
    // count still 1, shows that the relayer key wrote to the very store the container hands out.
    auto& store = dynamic_cast<fakes::FakeSecretStore&>(services.secretStore());
    EXPECT_EQ(store.entries.value(u"Polymarket-RelayerKey"_s), u"key"_s);
    EXPECT_EQ(stores, 1);
}

TEST(AppServicesTest, LocIsTheProcessLoc)
{
    AppServices services{AppServices::Factories()};
    // Addresses are compared: the container passes on the process-wide object and makes none of
    // its own.
    EXPECT_EQ(&services.loc(), &Loc::instance());
}

TEST(AppServicesTest, ServicesEndBeforeTheServicesTheyWereMadeWith)
{
    Counts counts;
    QStringList journal;
    {
        AppServices services(countingFactories(counts, journal));
        // Asking for the session also makes the telemetry it needs. The inner block then ends the
        // container while the journal still lives, so both endings are recorded: the session
        // first, as it may use the telemetry until its own end.
        QObject::connect(&services.session(), &QObject::destroyed,
                         [&] { journal.append(u"session destroyed"_s); });
    }
    EXPECT_EQ(journal, (QStringList{u"session destroyed"_s, u"telemetry destroyed"_s}));
}

TEST(AppServicesTest, AFactoryErrorReachesTheCallerAndACycleIsAnError)
{
    AppServices::Factories failing;
    failing.telemetry = [](AppServices&) -> std::unique_ptr<ITelemetry> {
        throw IOException(u"queue file locked"_s);
    };
    AppServices broken(std::move(failing));
    // The session is asked for, not the telemetry, so the error has to pass from the inner factory
    // through the making of the session with its type kept.
    EXPECT_THROW(broken.session(), IOException);

    AppServices::Factories cyclic;
    cyclic.telemetry = [](AppServices& s) -> std::unique_ptr<ITelemetry> {
        // Asks for the service that is just being made. The container answers with an exception
        // instead of calling the factory again without end, so the return below is not reached.
        s.telemetry();
        return std::make_unique<NullTelemetry>();
    };
    AppServices looping(std::move(cyclic));
    EXPECT_THROW(looping.telemetry(), InvalidOperationException);
}

TEST(AppServicesTest, ViewModelsAreMadePerCallerWithTheCallersArgument)
{
    AppServices services{AppServices::Factories()};
    NotificationRelay mainWindow, ladder;
    const std::unique_ptr<ProbeViewModel> one = services.create<ProbeViewModel>(mainWindow);
    const std::unique_ptr<ProbeViewModel> two = services.create<ProbeViewModel>(ladder);
    // Two requests for one type give two objects, unlike the services, which are kept. Both get
    // the same container but each its own caller's relay.
    EXPECT_NE(one.get(), two.get());
    EXPECT_EQ(one->services, &services);
    EXPECT_EQ(one->relay, &mainWindow);
    EXPECT_EQ(two->relay, &ladder);
}

// The terms service is asked for once and may be none: a build without a terms address
// has no service, and the terms gate then passes.
TEST(AppServicesTest, TheTermsServiceIsMadeOnceAndMayBeNone)
{
    struct Terms final : ITermsService {
        QCoro::Task<TermsInfo> loadAsync(CancellationToken) override { co_return TermsInfo{}; }
    };
    // Shared by the first two containers, so the expected values add up: 1 after the first, 2
    // after the second.
    int made = 0;
    AppServices::Factories some;
    some.terms = [&made](AppServices&) {
        ++made;
        return std::make_unique<Terms>();
    };
    AppServices withTerms(std::move(some));
    ITermsService* terms = withTerms.termsService();
    EXPECT_NE(terms, nullptr);
    EXPECT_EQ(withTerms.termsService(), terms);
    EXPECT_EQ(made, 1);

    AppServices::Factories none;
    none.terms = [&made](AppServices&) {
        ++made;
        return std::unique_ptr<ITermsService>();
    };
    AppServices withoutTerms(std::move(none));
    EXPECT_EQ(withoutTerms.termsService(), nullptr);
    EXPECT_EQ(withoutTerms.termsService(), nullptr);
    // Two requests to the second container added only one call (1 + 1 = 2, not 3): an empty result
    // is remembered as an answer and does not run the factory again.
    EXPECT_EQ(made, 2);

    // The program's own: made exactly when the build has a terms address.
    AppServices own{AppServices::Factories()};
    ITermsService* ownTerms = own.termsService();
    // Holds for builds with and without an address. It is an ASSERT because the host comparison
    // below reads the address, which exists only if this agreement holds.
    ASSERT_EQ(ownTerms != nullptr, TermsService::defaultAddress().has_value());
    if (ownTerms) {
        EXPECT_EQ(dynamic_cast<TermsService*>(ownTerms)->endpoint().host(),
                  TermsService::defaultAddress()->host());
    }
}

TEST(AppServicesTest, QmlReachesTheInstalledContainerAsServices)
{
    Counts counts;
    QStringList journal;
    AppServices services(countingFactories(counts, journal));
    // Installed before the QML is created, since the Services singleton resolves to the installed
    // container. The engine is declared after the container and so ends before it.
    AppServices::install(&services);
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQml
import Vexlane.App
QtObject {
    property QtObject session: Services.session
}
)",
                      QUrl(u"qrc:/ServicesQmlTest.qml"_s));
    ASSERT_TRUE(test::spinUntil([&] { return !component.isLoading(); }));
    std::unique_ptr<QObject> object(component.create());
    // Taken out before the ASSERT_NE, whose early return would otherwise leave a pointer to a
    // container that has ended. The object read its session property when it was created, so the
    // check below still sees the installed container's session.
    AppServices::install(nullptr);
    ASSERT_NE(object, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(object->property("session").value<QObject*>(), &services.session());
    // With nothing installed, instance() gives a container of its own, the same one on each call
    // and not the one made here.
    EXPECT_EQ(&AppServices::instance(), &AppServices::instance());
    EXPECT_NE(&AppServices::instance(), &services);
}

} // namespace
} // namespace vexlane
