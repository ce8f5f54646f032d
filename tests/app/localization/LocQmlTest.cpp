// The QML face of Loc: bound texts follow a change of language.
#include <gtest/gtest.h>

#include <memory>

#include <QQmlComponent>
#include <QQmlEngine>

#include "common/TestSupport.h"
#include "app/localization/Loc.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

// Loads a small QML Text whose properties call Loc, then switches the language of the program's
// Loc and reads the properties back after each switch. The object is created once and kept, so a
// new text can only come from its bindings being evaluated again. Warnings of the QML engine are
// collected along the way and must be none at the end.
TEST(LocQml, BoundTextsFollowTheLanguage)
{
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    QStringList warnings;
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError>& list) {
        for (const QQmlError& e : list)
            warnings.append(e.toString());
    });
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Vexlane.App
Text {
    text: Loc.t("Common_Yes")
    property string withArgs: Loc.t("Update_Current", ["1.6.0"])
    property string sheet: Loc.gridText("ExpandAll")
    property string missing: Loc.t("No_Such_Key")
}
)",
                      QUrl(u"qrc:/LocQmlTest.qml"_s));
    // create() needs a component that has finished loading, so events are processed until it has.
    ASSERT_TRUE(test::spinUntil([&] { return !component.isLoading(); }));
    std::unique_ptr<QObject> text(component.create());
    ASSERT_NE(text, nullptr) << component.errorString().toStdString();

    struct Step {
        AppLanguage language;
        const char* text;
        const char* withArgs;
        const char* sheet;
    };
    // The last step goes back to English, which tests the return and also leaves the shared Loc as
    // other tests expect it.
    const Step steps[] = {
        {AppLanguage::English, "Yes", "You are on 1.6.0.", "Expand all"},
        {AppLanguage::Spanish, "Sí", "Tienes la versión 1.6.0.", "Expandir todo"},
        {AppLanguage::Italian, "Sì", "Stai usando la versione 1.6.0.", "Espandi tutto"},
        {AppLanguage::English, "Yes", "You are on 1.6.0.", "Expand all"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(int(s.language));
        Loc::instance().setLanguage(s.language);
        EXPECT_EQ(text->property("text").toString(), QString::fromUtf8(s.text));
        EXPECT_EQ(text->property("withArgs").toString(), QString::fromUtf8(s.withArgs));
        EXPECT_EQ(text->property("sheet").toString(), QString::fromUtf8(s.sheet));
        // An unknown key shows itself in every language.
        EXPECT_EQ(text->property("missing").toString(), u"No_Such_Key"_s);
    }
    // A binding that fails to evaluate is reported as an engine warning and does not stop the test
    // by itself.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

} // namespace
} // namespace vexlane
