#include "app/diagnostics/DiagnosticsReport.h"

#include <algorithm>
#include <array>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTextStream>

#include "app/diagnostics/LogSetup.h"
#include "app/services/IBalanceService.h"
#include "app/services/StockSession.h"
#include "base/Error.h"
#include "base/format/Format.h"
#include "stock/IStock.h"
#include "stock/StockEnums.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

// Lines holding any of these, ignoring case, stay out of the report. "RAW " keeps its blank:
// it hits the raw REST body lines ("RAW →", "RAW ←").
constexpr std::array<QStringView, 15> kDropWords = {
    u"RAW ",   u"POLY_SIGNATURE", u"POLY_PASSPHRASE",  u"passphrase",
    u"secret", u"privatekey",     u"private_key",      u"password",
    u"token",  u"ssoid",          u"x-authentication", u"x-application",
    u"apikey", u"api_key",        u"poly_api_key",
};

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

/// Whether `line` holds a run of at least 64 hexadecimal digits (the cheap test before the
/// pattern runs).
bool hasLongHexRun(QStringView line)
{
    int run = 0;
    for (QChar c : line) {
        run = isHex(c) ? run + 1 : 0;
        if (run >= 64)
            return true;
    }
    return false;
}

/// Whether `line` starts a log event: "yyyy-MM-dd HH:mm:ss.ffff | ". Other lines continue
/// the message of the event before them.
bool startsEvent(QStringView line)
{
    static constexpr QStringView shape = u"0000-00-00 00:00:00.0000 | ";
    if (line.size() < shape.size())
        return false;
    for (qsizetype i = 0; i < shape.size(); ++i) {
        const QChar want = shape[i];
        const QChar have = line[i];
        if (want == u'0' ? !have.isDigit() || have.unicode() > 0x7f : have != want)
            return false;
    }
    return true;
}

/// The last `capacity` lines added, in order, in a buffer that never grows past them.
class LineRing {
public:
    explicit LineRing(int capacity)
    {
        m_lines.reserve(size_t(capacity));
        m_capacity = capacity;
    }
    void add(QString line)
    {
        if (int(m_lines.size()) < m_capacity) {
            m_lines.push_back(std::move(line));
            return;
        }
        m_lines[size_t(m_next)] = std::move(line);
        m_next = (m_next + 1) % m_capacity;
    }
    QStringList take()
    {
        QStringList out;
        out.reserve(qsizetype(m_lines.size()));
        for (size_t i = 0; i < m_lines.size(); ++i)
            out.append(std::move(m_lines[(size_t(m_next) + i) % m_lines.size()]));
        return out;
    }

private:
    std::vector<QString> m_lines;
    int m_capacity = 0;
    int m_next = 0;
};

QString pad(QStringView label)
{
    return label.toString().leftJustified(10, u' ');
}

QString osText()
{
    QString version;
    if (QSysInfo::kernelType() == u"winnt"_s)
        version = u"Microsoft Windows NT "_s + QSysInfo::kernelVersion();
    else
        version = QSysInfo::prettyProductName() + u' ' + QSysInfo::kernelVersion();
    return version + u" ("_s + DiagnosticsReport::runtimeArch() + u')';
}

} // namespace

std::optional<QString> DiagnosticsReport::filterLine(const QString& line, bool& dropping)
{
    const bool first = startsEvent(line);
    if (first)
        dropping = false;
    else if (dropping)
        return std::nullopt;
    for (QStringView word : kDropWords) {
        if (line.contains(word, Qt::CaseInsensitive)) {
            // A dropped first line takes the rest of its event with it.
            dropping = first;
            return std::nullopt;
        }
    }
    if (!hasLongHexRun(line))
        return line;
    static const QRegularExpression key(u"\\b(0x)?[0-9a-fA-F]{64}\\b"_s,
                                        QRegularExpression::UseUnicodePropertiesOption);
    QString out = line;
    out.replace(key, u"[redacted]"_s);
    return out;
}

void DiagnosticsReport::readLines(const QString& path,
                                  const std::function<void(const QString&)>& line)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString message = file.errorString() + u" ("_s + path + u')';
        if (file.error() == QFileDevice::PermissionsError)
            throw UnauthorizedAccessException(message);
        throw IOException(message);
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    in.setAutoDetectUnicode(true);
    QString text;
    while (in.readLineInto(&text))
        line(text);
}

QStringList DiagnosticsReport::tail()
{
    LineRing kept(maxLines);
    try {
        const QDir folder(LogSetup::directory());
        if (!folder.exists())
            throw IOException(u"Could not find the folder '"_s + folder.path() + u"'."_s);
        QFileInfoList files =
            folder.entryInfoList({u"app_*.log"_s}, QDir::Files | QDir::Hidden, QDir::NoSort);
        std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
            const QDateTime ta = a.lastModified(), tb = b.lastModified();
            return ta != tb ? ta > tb : a.fileName() > b.fileName();
        });
        if (files.size() > 3)
            files.resize(3);
        std::reverse(files.begin(), files.end());
        for (const QFileInfo& file : files) {
            bool dropping = false;
            readLines(file.filePath(), [&](const QString& line) {
                if (std::optional<QString> shown = filterLine(line, dropping))
                    kept.add(std::move(*shown));
            });
        }
    } catch (const IOException& ex) {
        kept.add(u"(the log could not be read: "_s + ex.message() + u')');
    } catch (const UnauthorizedAccessException& ex) {
        kept.add(u"(the log could not be read: "_s + ex.message() + u')');
    }
    return kept.take();
}

QString DiagnosticsReport::balanceText(const IBalanceService& balance)
{
    const std::optional<StockBalance> current = balance.current();
    if (!current)
        return u"-"_s;
    return formatDecimal(current->available, u"0.00") + u' ' + current->currency;
}

QString DiagnosticsReport::runtimeArch()
{
    const QString arch = QSysInfo::currentCpuArchitecture();
    if (arch == u"x86_64"_s)
        return u"X64"_s;
    if (arch == u"i386"_s)
        return u"X86"_s;
    if (arch == u"arm64"_s)
        return u"Arm64"_s;
    if (arch == u"arm"_s)
        return u"Arm"_s;
    return arch;
}

QString DiagnosticsReport::write(const StockSession& session, const IBalanceService& balance,
                                 const QString& version)
{
    const QDateTime now = QDateTime::currentDateTime();
    const std::shared_ptr<IStock>& stock = session.current();
    QString venue = u"not logged in"_s;
    QString account = u"-"_s;
    QString wallet = u"-"_s;
    if (stock) {
        if (const std::optional<StockType> type = session.currentType())
            venue = enumNames(StockType{}).toString(*type);
        if (const std::optional<StockAccount> a = stock->account()) {
            if (!a->kind.isEmpty())
                account = a->kind;
            if (!a->id.isEmpty())
                wallet = a->id;
        }
    }

    const QStringList header = {
        u"Vexlane diagnostics"_s,
        pad(u"written") + now.toString(u"yyyy-MM-dd HH:mm:ss"_s),
        pad(u"version") + version,
        pad(u"os") + osText(),
        pad(u"venue") + venue,
        pad(u"account") + account,
        pad(u"wallet") + wallet,
        pad(u"balance") + balanceText(balance),
        QString(),
        u"--- last "_s + QString::number(maxLines) + u" log lines ---"_s,
    };
    QString text;
    for (const QString& line : header)
        text += line + u"\r\n"_s;
    for (const QString& line : tail())
        text += line + u"\r\n"_s;

    const QString folder = LogSetup::directory();
    if (!QDir().mkpath(folder))
        throw IOException(u"Could not create the folder '"_s + folder + u"'."_s);
    const QString path = QDir(folder).absoluteFilePath(
        u"vexlane-report-"_s + now.toString(u"yyyyMMdd-HHmmss"_s) + u".txt"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw IOException(file.errorString() + u" ("_s + path + u')');
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw IOException(file.errorString() + u" ("_s + path + u')');
    return path;
}

} // namespace vexlane
