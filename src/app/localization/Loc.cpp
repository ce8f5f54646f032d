/*
 * Serves text lookups from two tables, English and current, which are one shared object while
 * English is chosen or another language's file could not be loaded. The constructor fills the
 * English table first; setLanguage() later replaces only the current one. The t() overloads and
 * gridText() all search through find(), and arguments are formatted into whatever text that gives.
 * A failed load ends in read() as a log entry and a null table.
 */
#include "app/localization/Loc.h"

#include <QDateTime>
#include <QJSEngine>
#include <QQmlEngine>

#include "app/AppShared_p.h"
#include "app/localization/StringFile.h"
#include "app/mvvm/UiExceptionSink.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/SetIfChanged.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

using appshared::programLog;

FormatArg toFormatArg(const QVariant& value)
{
    // The type stored in the variant picks the kind of argument: the listed integers widen to 64
    // bits, and a type not listed goes in as its text.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return {};
    case QMetaType::Bool:
        return FormatArg(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return FormatArg(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return FormatArg(value.toDouble());
    case QMetaType::QDateTime:
        return FormatArg(value.toDateTime());
    default:
        return FormatArg(value.toString());
    }
}

} // namespace

Loc::Loc(FileReader reader, QObject* parent)
    : QObject(parent), m_reader(reader ? std::move(reader) : FileReader(&readResourceFile))
{
    m_english = read(u"en"_s);
    // An empty table stands in for an unreadable English file: find() dereferences m_english
    // unchecked, and lookups then give back their keys.
    if (!m_english)
        m_english = std::make_shared<const Table>();
    m_current = m_english;
}

Loc::~Loc() = default;

Loc& Loc::instance()
{
    // Never deleted: views and services look texts up until the very end of the process.
    static Loc* const shared = new Loc(&readResourceFile);
    return *shared;
}

Loc* Loc::create(QQmlEngine*, QJSEngine*)
{
    Loc* shared = &instance();
    // The object is static and shared with C++ code, so an engine must not delete it.
    QJSEngine::setObjectOwnership(shared, QJSEngine::CppOwnership);
    return shared;
}

QString Loc::languageCode(AppLanguage language)
{
    switch (language) {
    case AppLanguage::PortugueseBrazil:
        return u"pt-BR"_s;
    case AppLanguage::Italian:
        return u"it"_s;
    case AppLanguage::Spanish:
        return u"es"_s;
    case AppLanguage::English:
        break;
    }
    return u"en"_s;
}

QByteArray Loc::readResourceFile(const QString& code)
{
    return StringFile::readResource(code);
}

void Loc::setLanguage(AppLanguage language)
{
    // The new language is stored before its file is read, so language() reports the chosen one
    // even when the texts fall back to English.
    if (!setIfChanged(m_language, language))
        return;
    if (language == AppLanguage::English) {
        m_current = m_english;
    } else {
        std::shared_ptr<const Table> table = read(languageCode(language));
        m_current = table ? std::move(table) : m_english;
    }
    // Bindings look their texts up again during this signal, so the table must already be
    // switched.
    Q_EMIT languageChanged();
}

std::shared_ptr<const Loc::Table> Loc::read(const QString& code) const
{
    try {
        return std::make_shared<const Table>(StringFile::parse(m_reader(code)));
    } catch (const std::exception& e) {
        programLog().error(e, u"Failed to read the {0} string file.", code);
    } catch (...) {
        programLog().error(u"Failed to read the {0} string file.", code);
    }
    return nullptr;
}

// The pointer leads into a table and holds only until setLanguage() replaces that table; t()
// copies the text at once.
const QString* Loc::find(const QString& key) const
{
    const auto current = m_current->constFind(key);
    if (current != m_current->cend())
        return &current.value();
    if (m_current != m_english) {
        const auto english = m_english->constFind(key);
        if (english != m_english->cend())
            return &english.value();
    }
    return nullptr;
}

QString Loc::t(const QString& key) const
{
    const QString* text = find(key);
    return text ? *text : key;
}

QString Loc::t(const QString& key, const QList<FormatArg>& args) const
{
    return formatComposite(t(key), args);
}

QString Loc::t(const QString& key, const QVariantList& args) const
{
    const QString text = t(key);
    return guardUi(
        [&]() -> QString {
            QList<FormatArg> converted;
            converted.reserve(args.size());
            for (const QVariant& a : args)
                converted.append(toFormatArg(a));
            return formatComposite(text, converted);
        },
        text);
}

QString Loc::gridText(const QString& key) const
{
    // A text counts only when it differs from its key: the look-up's last resort is the key.
    QString text = t(key);
    // With no text for "Stake", t() returns "Stake" and the search goes on with "Grid_Stake".
    if (text != key)
        return text;
    const QString gridKey = u"Grid_"_s + key;
    text = t(gridKey);
    return text != gridKey ? text : key;
}

} // namespace vexlane
