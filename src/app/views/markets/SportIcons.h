#pragma once

#include <optional>

#include <QString>
#include <QStringList>
#include <QStringView>

namespace vexlane {

/// The line icon and the picture of a sport or category named in free text, as the
/// exchanges report it ("Soccer", "Table Tennis", "HORSE_RACING"). Names are matched word by
/// word, so the different spellings of the exchanges land on the same artwork. Pure
/// functions over two constant tables built on first use; any thread.
class SportIcons {
public:
    /// The icon (a line icon kind) of the first icon pattern that matches `name`;
    /// "CircleDot" when none does (empty and blank names included).
    static QString resolve(const std::optional<QString>& name);
    /// Address of the picture of the longest picture pattern that matches `name` (the
    /// earlier one on equal length); none when no pattern matches.
    static std::optional<QString> picture(const std::optional<QString>& name);
    /// Whether `pattern` (lower-case words split by blanks) matches `name`: the pattern's
    /// words stand next to each other among the name's words, each equal to its name word
    /// except the last, which need only begin it. A blank name never matches.
    static bool matches(const std::optional<QString>& name, QStringView pattern);
    /// The lower-cased words of `text`: runs of letters and decimal digits, in order.
    static QStringList words(QStringView text);
    /// The folder address that picture() puts in front of a picture id.
    static QString pictureFolder();
};

} // namespace vexlane
