#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/settings/AppEnums.h"
#include "base/format/Format.h"

class QJSEngine;
class QQmlEngine;

namespace vexlane {

/// The program's texts by key, in the chosen language. One instance (instance()) serves the
/// whole program; it reads the English string file when it is made. A lookup gives the text
/// of the current language, else the English text, else the key itself, so a missing text
/// shows its key. Setting `language` loads that language's file (English is never read
/// again) and then signals languageChanged.
///
/// QML reaches it through the singleton `Loc` of this module, whose `Loc.t("Key")` and
/// `Loc.t("Key", [args])` bindings follow a change of language.
class Loc : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LocTable)
    QML_SINGLETON
    /// The language of the texts as its AppLanguage number (English, 0, at first); QML only
    /// reads it, C++ switches it with setLanguage().
    Q_PROPERTY(int language READ languageNumber NOTIFY languageChanged)
    /// This object, announced again on every language switch: a binding that looks texts up
    /// through it is evaluated again when the language changes.
    Q_PROPERTY(vexlane::Loc* texts READ texts NOTIFY languageChanged)

public:
    using Table = QHash<QString, QString>;
    /// Gives the bytes of the string file for a language code ("en", "pt-BR", "it", "es");
    /// throws when it cannot.
    using FileReader = std::function<QByteArray(const QString& code)>;

    /// A localization object over `reader` (the program's string files when empty). No
    /// default constructor: QML must make its singleton through create().
    explicit Loc(FileReader reader, QObject* parent = nullptr);
    ~Loc() override;

    /// The shared object, made on first use and kept for the whole process.
    static Loc& instance();
    /// The QML engine's view of instance(); the engines never own it.
    static Loc* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    /// The code of `language`'s string file; "en" for a value without a file of its own.
    static QString languageCode(AppLanguage language);
    /// The program's string file for `code`, from the resources. Throws IOException when
    /// there is none.
    static QByteArray readResourceFile(const QString& code);

    AppLanguage language() const { return m_language; }
    int languageNumber() const { return int(m_language); }
    Loc* texts() { return this; }
    /// Switches the texts to `language`: nothing when it is the current one; English makes
    /// the English table current without reading anything; another language reads its file
    /// every time, and a file that cannot be read leaves the English table current. Then
    /// languageChanged.
    void setLanguage(AppLanguage language);

    /// The text of `key`: current language, else English, else the key (keys match exactly,
    /// case included).
    Q_INVOKABLE QString t(const QString& key) const;
    /// The text of `key` with its "{0}", "{1}"… filled from `args` by composite formatting
    /// in en-US. Throws FormatException when the text's placeholders do not fit the args.
    QString t(const QString& key, const QList<FormatArg>& args) const;
    template <typename First, typename... Rest>
    QString t(const QString& key, const First& first, const Rest&... rest) const
    {
        return t(key, QList<FormatArg>{FormatArg(first), FormatArg(rest)...});
    }
    /// The QML form: numbers, texts, flags and dates from a script array. A text whose
    /// placeholders do not fit the args is reported to the UiExceptionSink and shown
    /// unformatted.
    Q_INVOKABLE QString t(const QString& key, const QVariantList& args) const;

    /// The property sheet's look-up: the text of `key` when there is one, else the text of
    /// "Grid_" + key when there is one, else the key.
    Q_INVOKABLE QString gridText(const QString& key) const;

Q_SIGNALS:
    void languageChanged();

private:
    std::shared_ptr<const Table> read(const QString& code) const;
    const QString* find(const QString& key) const;

    FileReader m_reader;
    std::shared_ptr<const Table> m_english;
    std::shared_ptr<const Table> m_current; // the same object as m_english while English
    AppLanguage m_language = AppLanguage::English;
};

} // namespace vexlane
