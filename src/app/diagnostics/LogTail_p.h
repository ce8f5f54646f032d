#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <QFile>
#include <QString>
#include <QStringList>

#include "net/RawSecrets.h"

namespace vexlane {

/// Words of the support report's own that keep a log line out of it, besides the names of
/// the headers the program sends its secrets under. "RAW " keeps its blank: it hits the raw
/// REST body lines ("RAW →", "RAW ←").
inline constexpr std::array<std::string_view, 10> kReportOwnDropWords = {
    "RAW ",        "passphrase", "secret", "privatekey", "private_key",
    "password",    "token",      "ssoid",  "apikey",     "api_key",
};

/// The names of RawSecrets::kSecretHeaders with '-' and '_' swapped, as gateways and servers
/// also spell them (X_AUTHENTICATION, Poly-Api-Key); a gateway's HTTP_ prefix is matched by
/// the name within it.
inline constexpr auto kSwappedSecretHeaders = [] {
    std::array<std::array<char, 24>, RawSecrets::kSecretHeaders.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::string_view name = RawSecrets::kSecretHeaders[i];
        for (std::size_t j = 0; j < name.size() && j < out[i].size(); ++j)
            out[i][j] = name[j] == '-' ? '_' : name[j] == '_' ? '-' : name[j];
    }
    return out;
}();

/// Lines of the log holding any of these, ignoring case, stay out of the support report.
inline constexpr auto kReportDropWords = [] {
    constexpr std::size_t headers = RawSecrets::kSecretHeaders.size();
    std::array<std::string_view, kReportOwnDropWords.size() + 2 * headers> all{};
    std::copy(kReportOwnDropWords.begin(), kReportOwnDropWords.end(), all.begin());
    std::copy(RawSecrets::kSecretHeaders.begin(), RawSecrets::kSecretHeaders.end(),
              all.begin() + kReportOwnDropWords.size());
    for (std::size_t i = 0; i < headers; ++i)
        all[kReportOwnDropWords.size() + headers + i] =
            std::string_view(kSwappedSecretHeaders[i].data(), RawSecrets::kSecretHeaders[i].size());
    return all;
}();

/// `line` with every 64-digit hexadecimal key (with or without "0x", standing alone as a
/// word) replaced by "[redacted]".
QString redactKeys(const QString& line);

/// How a log line that starts an event begins ("yyyy-MM-dd HH:mm:ss.ffff | "), each '0'
/// standing for an ASCII digit. Lines that begin otherwise continue the event before them.
inline constexpr std::string_view kLogEventStart = "0000-00-00 00:00:00.0000 | ";

/// Opens the log file at `path` for reading while the logger may still write it. Throws
/// IOException, or UnauthorizedAccessException when access is denied.
void openLogForReading(QFile& file);

/// The last kept lines of the log files as the support report shows them: each file is read
/// in large blocks and split into lines on its bytes, and every line is tested for the drop
/// words and long keys without being decoded; only the few lines that may hold a key (or a
/// letter that folds onto a drop word's) take the slower text filter. The result is the
/// same as reading each file line by line as UTF-8 text through
/// DiagnosticsReport::filterLine, and memory stays bounded by `capacity` lines and the
/// longest line, whatever the files' size.
class LogTail {
public:
    /// Reads a file `blockSize` bytes at a time (the buffer grows only for a longer line).
    static constexpr qsizetype defaultBlockSize = 256 * 1024;

    explicit LogTail(int capacity, qsizetype blockSize = defaultBlockSize);

    /// Adds the kept lines of the log file at `path`; a dropped event does not reach into
    /// the next file. Throws as openLogForReading, and IOException when a read fails.
    void addFile(const QString& path);
    /// Adds `line` as it is.
    void addLine(const QString& line);
    /// The kept lines, oldest first; the tail is empty afterwards.
    QStringList take();

private:
    struct Slot {
        std::string bytes; // UTF-8 of the line, reused from line to line
        QString text;      // the line when it went through the text filter
        bool isText = false;
    };

    void addLineBytes(const char* data, qsizetype size, bool& dropping);
    Slot& nextSlot();

    std::vector<Slot> m_slots; // grows to `m_capacity`, then reused in turn
    std::vector<char> m_buffer;
    int m_capacity = 0;
    int m_next = 0; // the oldest slot once all `m_capacity` are in use
};

} // namespace vexlane
