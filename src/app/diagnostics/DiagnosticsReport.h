#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

namespace vexlane {

class IBalanceService;
class StockSession;

/// The text file a user sends to support: which version runs on which system, which
/// exchange, account, wallet and balance, then the last lines of the log files with secrets
/// kept out. Written next to the logs. UI thread only.
class DiagnosticsReport {
public:
    /// How many log lines the report holds at most.
    static constexpr int maxLines = 400;

    /// Writes "vexlane-report-yyyyMMdd-HHmmss.txt" into the log folder (made when missing;
    /// a report of the same second is replaced) and gives its full path. UTF-8, every line
    /// ended by CR LF. Errors while writing the file are thrown (IOException).
    static QString write(const StockSession& session, const IBalanceService& balance,
                         const QString& version);

    /// The kept lines of the three most recently written "app_*.log" files of the log
    /// folder, oldest file first, at most the last `maxLines`. A line is dropped when it
    /// holds a secret word (ignoring case), and so is every later line of the same event;
    /// 64-digit hexadecimal keys become "[redacted]". A folder or file that cannot be read
    /// adds "(the log could not be read: …)" and ends the reading.
    static QStringList tail();

    /// Calls `line` with every line of the file at `path` in order, without line ends,
    /// reading it as UTF-8 (a byte-order mark is honoured) while the logger may still write
    /// it. Throws IOException or UnauthorizedAccessException when it cannot be opened.
    static void readLines(const QString& path, const std::function<void(const QString&)>& line);

    /// "-" without a current balance, else its available amount as "0.00", a blank and the
    /// currency ("12.50 USDC").
    static QString balanceText(const IBalanceService& balance);
    /// The processor architecture of the system ("X64", "Arm64", …).
    static QString runtimeArch();

    /// The report's view of one log line: null when it is dropped, else the line with its
    /// keys redacted. `dropping` carries over from the line before: whether the event the
    /// line may continue was dropped.
    static std::optional<QString> filterLine(const QString& line, bool& dropping);
};

} // namespace vexlane
