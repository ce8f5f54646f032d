#pragma once

#include <exception>

#include <QString>
#include <QStringView>

namespace vexlane {

/// What a crash comes down to, so that the same crash is recognised across runs.
struct CrashDescription {
    /// Short name of the innermost exception's type, without namespace.
    QString typeName;
    /// 16 lower-case Base32 characters of the type name and frames.
    QString signature;
    /// At most 6 frames, one per line, no line feed at the end; empty without any.
    QString frames;
};

/// Reduces an exception to its type name, its top frames and a short signature. The
/// message plays no part: one type failing at one place gives one signature.
class CrashSignature {
public:
    static constexpr int kMaxFrames = 6;
    static constexpr qsizetype kMaxFrameLength = 160;

    /// The description of `error`'s innermost cause (nested exceptions are followed). C++
    /// exceptions carry no stack trace: our errors give the function that raised them as the
    /// one frame; other exceptions give no frame and are told apart by their type.
    static CrashDescription describe(const std::exception_ptr& error);

    /// The innermost exception below `error` (itself when it nests none).
    static std::exception_ptr root(const std::exception_ptr& error);
    /// The frames of a stack trace text: its first 6 lines that are frames, each cleaned by
    /// frame(), joined by line feeds.
    static QString frames(QStringView trace);
    /// One trace line as a frame: trimmed, "at " dropped, the " in file:line" part and the
    /// parameter list cut, at most 160 characters; empty when the line is not a frame.
    static QString frame(QStringView line);
    /// The frame of a compiler's function name: without return type, calling convention,
    /// parameter list and what follows it; at most 160 characters.
    static QString siteFrame(QStringView function);
    /// The signature of a type name and its frames: SHA-256 of the UTF-8 of type name, line
    /// feed and frames, its first 10 bytes in Base32.
    static QString signature(QStringView typeName, QStringView frames);
    /// The short name of a compiler's type name ("std::out_of_range" or
    /// "class std::out_of_range" → "out_of_range").
    static QString shortTypeName(QStringView qualifiedName);
};

} // namespace vexlane
