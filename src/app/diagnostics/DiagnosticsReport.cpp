/*
 * Builds a text report from the session, the balance, the system and the newest log lines, and
 * saves it in the log folder. write() composes the whole text in memory before it creates the
 * file, and throws IOException when the folder or file cannot be written. tail() picks the log
 * files and passes them to a LogTail, turning read errors into a line of text. filterLine() and
 * readLines() work on single lines; the caller of filterLine() holds the `dropping` flag from one
 * line to the next.
 */
#include "app/diagnostics/DiagnosticsReport.h"

#include <algorithm>
#include <string_view>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTextStream>

#include "app/AppPaths.h"
#include "app/diagnostics/LogSetup.h"
#include "app/diagnostics/LogTail_p.h"
#include "app/services/IBalanceService.h"
#include "app/services/StockSession.h"
#include "base/Error.h"
#include "base/PrivateFiles.h"
#include "base/format/Format.h"
#include "stock/IStock.h"
#include "stock/StockEnums.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

/// Whether `line` starts a log event (see kLogEventStart). Other lines continue the message
/// of the event before them.
bool startsEvent(QStringView line)
{
    if (line.size() < qsizetype(kLogEventStart.size()))
        return false;
    // A '0' in the pattern stands for any digit from 0 to 9; every other character must match
    // exactly.
    for (size_t i = 0; i < kLogEventStart.size(); ++i) {
        const char want = kLogEventStart[i];
        const char16_t have = line[qsizetype(i)].unicode();
        if (want == '0' ? have < u'0' || have > u'9' : have != char16_t(want))
            return false;
    }
    return true;
}

QString pad(QStringView label)
{
    // Pads to ten characters so that the values line up: "os" gets eight spaces. A longer label
    // would not be cut.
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
    // A new event ends the dropping of the one before it. While `dropping` is set, continuation
    // lines go without being checked against the words.
    const bool first = startsEvent(line);
    if (first)
        dropping = false;
    else if (dropping)
        return std::nullopt;
    // A hit on a continuation line removes that line alone, because `first` is false there and the
    // lines after it are checked again.
    for (std::string_view word : kReportDropWords) {
        if (line.contains(QLatin1StringView(word.data(), qsizetype(word.size())),
                          Qt::CaseInsensitive)) {
            // A dropped first line takes the rest of its event with it.
            dropping = first;
            return std::nullopt;
        }
    }
    return redactKeys(line);
}

void DiagnosticsReport::readLines(const QString& path,
                                  const std::function<void(const QString&)>& line)
{
    QFile file(path);
    openLogForReading(file);
    QTextStream in(&file);
    // UTF-8 is the default; a byte order mark at the start of the file can still switch the stream
    // to UTF-16 or UTF-32.
    in.setEncoding(QStringConverter::Utf8);
    in.setAutoDetectUnicode(true);
    QString text;
    while (in.readLineInto(&text))
        line(text);
}

QStringList DiagnosticsReport::tail()
{
    LogTail kept(maxLines);
    try {
        const QDir folder(LogSetup::directory());
        if (!folder.exists())
            throw IOException(u"Could not find the folder '"_s + folder.path() + u"'."_s);
        // Left unsorted because the order is set below.
        QFileInfoList files =
            folder.entryInfoList({u"app_*.log"_s}, QDir::Files | QDir::Hidden, QDir::NoSort);
        // Newest first by modification time. Equal times fall back to the name, so a file ending
        // in "_02.log" comes before the same day's "_01.log".
        std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
            const QDateTime ta = a.lastModified(), tb = b.lastModified();
            return ta != tb ? ta > tb : a.fileName() > b.fileName();
        });
        if (files.size() > 3)
            files.resize(3);
        // The three newest were chosen from the front; they are now added oldest first, so that
        // the newest lines come last.
        std::reverse(files.begin(), files.end());
        for (const QFileInfo& file : files)
            kept.addFile(file.filePath());
    } catch (const IOException& ex) {
        // An unreadable log becomes a line of the tail, so the report can still be written with
        // its header.
        kept.addLine(u"(the log could not be read: "_s + ex.message() + u')');
    } catch (const UnauthorizedAccessException& ex) {
        kept.addLine(u"(the log could not be read: "_s + ex.message() + u')');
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
    // Known Qt architecture names are mapped to the report's spelling; an unknown one is passed on
    // unchanged.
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
    // Read once, so that the "written" line and the file name carry the same time.
    const QDateTime now = QDateTime::currentDateTime();
    const std::shared_ptr<IStock>& stock = session.current();
    QString venue = u"not logged in"_s;
    QString account = u"-"_s;
    QString wallet = u"-"_s;
    // Without a session the placeholders above stay. With one, each is replaced on its own: an
    // account with a kind but an empty id still shows "-" as wallet.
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
    // Line ends are written out as CR LF, and the file is opened without text mode, so they are
    // the same on every platform.
    QString text;
    for (const QString& line : header)
        text += line + u"\r\n"_s;
    for (const QString& line : tail())
        text += line + u"\r\n"_s;

    const QString folder = LogSetup::directory();
    // Checked before makeFolder(), so that a session that keeps nothing does not create the folder
    // either.
    if (AppPaths::keepsNothing())
        throw IOException(u"Nothing is kept in the data folder this session, so the report "
                          u"cannot be written to '"_s +
                          folder + u"'."_s);
    if (!PrivateFiles::makeFolder(folder))
        throw IOException(u"Could not create the folder '"_s + folder + u"'."_s);
    const QString path = QDir(folder).absoluteFilePath(
        u"vexlane-report-"_s + now.toString(u"yyyyMMdd-HHmmss"_s) + u".txt"_s);
    QFile file(path);
    if (!PrivateFiles::open(file, QIODevice::WriteOnly | QIODevice::Truncate))
        throw IOException(file.errorString() + u" ("_s + path + u')');
    // Encoded first, since write() counts bytes and the text may have fewer characters than bytes.
    const QByteArray bytes = text.toUtf8();
    // QFile buffers its writes, so a full disk may show only at the flush. Without the explicit
    // call the error would be lost when the file closes, and a path to an incomplete report
    // returned.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw IOException(file.errorString() + u" ("_s + path + u')');
    return path;
}

} // namespace vexlane
