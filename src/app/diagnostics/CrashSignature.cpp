/*
 * Boils an exception down to a type name, at most one frame and a hash of both. describe() first
 * walks to the innermost exception with root(), then rethrows it to learn its type: an Error names
 * itself and the function that raised it, anything else is named from the runtime's type
 * information. The text helpers cut compiler names and trace lines to their stable parts before
 * signature() hashes them. No state is shared between calls.
 */
#include "app/diagnostics/CrashSignature.h"

#include <cstdlib>
#include <memory>
#include <typeinfo>
#if defined(__GNUC__) || defined(__clang__)
#include <cxxabi.h>
#endif

#include <QCryptographicHash>
#include <QList>

#include "app/diagnostics/Base32.h"
#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

/// The readable name of the exception being handled (inside a catch block).
QString currentTypeName()
{
#if defined(__GNUC__) || defined(__clang__)
    // The ABI also knows the type of thrown objects that do not derive from std::exception, such
    // as an int.
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type)
        return u"Exception"_s;
    int status = 0;
    // __cxa_demangle() allocates its result with malloc, so it must be released with free() and
    // not with delete.
    const std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
    const QString name =
        QString::fromUtf8(status == 0 && demangled ? demangled.get() : type->name());
    return CrashSignature::shortTypeName(name);
#else
    // Without the ABI's hook only a std::exception tells its type; its name reads
    // "class ns::Type".
    try {
        // Rethrows the exception being handled; outside a catch block this would end the process.
        throw;
    } catch (const std::exception& e) {
        return CrashSignature::shortTypeName(QString::fromUtf8(typeid(e).name()));
    } catch (...) {
        return u"Exception"_s;
    }
#endif
}

/// Where the last `separator` outside angle brackets starts; -1 when nowhere.
qsizetype lastTopLevel(QStringView text, QStringView separator)
{
    // Counts open angle brackets, so separators inside template arguments are passed over: for
    // "ns::Box<std::string>" and "::" the result is 2, not the position inside the brackets.
    int depth = 0;
    qsizetype found = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'<')
            ++depth;
        else if (c == u'>' && depth > 0)
            --depth;
        else if (depth == 0 && text.mid(i).startsWith(separator))
            found = i;
    }
    return found;
}

} // namespace

std::exception_ptr CrashSignature::root(const std::exception_ptr& error)
{
    std::exception_ptr current = error;
    // A cycle cannot be built with std::nested_exception, but stay bounded all the same.
    for (int depth = 0; current && depth < 64; ++depth) {
        try {
            std::rethrow_exception(current);
        } catch (const std::nested_exception& nested) {
            // A nested_exception created while nothing was being handled holds null, so this
            // exception is itself the root.
            if (!nested.nested_ptr())
                return current;
            // Replacing `current` here is possible because the exception being handled stays alive
            // until the catch block ends.
            current = nested.nested_ptr();
            continue;
        } catch (...) {
            return current;
        }
    }
    return current;
}

CrashDescription CrashSignature::describe(const std::exception_ptr& error)
{
    CrashDescription out;
    const std::exception_ptr inner = root(error);
    if (!inner) {
        // A null error still gets a signature, that of "Exception" without frames.
        out.typeName = u"Exception"_s;
    } else {
        try {
            std::rethrow_exception(inner);
        } catch (const Error& e) {
            out.typeName = e.typeName();
            out.frames = siteFrame(QString::fromUtf8(e.where().function_name()));
        } catch (...) {
            // Has to run inside this catch block, as it reads the exception being handled; that is
            // why `inner` is rethrown at all.
            out.typeName = currentTypeName();
        }
    }
    out.signature = signature(out.typeName, out.frames);
    return out;
}

QString CrashSignature::frames(QStringView trace)
{
    QString out;
    int taken = 0;
    for (const QStringView line : trace.split(u'\n')) {
        // The limit counts accepted frames, not lines read, so message lines between frames use up
        // none of it.
        if (taken == kMaxFrames)
            break;
        const QString cleaned = frame(line);
        if (cleaned.isEmpty())
            continue;
        out += cleaned;
        out += u'\n';
        ++taken;
    }
    while (out.endsWith(u'\n'))
        out.chop(1);
    return out;
}

QString CrashSignature::frame(QStringView line)
{
    QStringView text = line.trimmed();
    if (text.size() < 3 || !text.startsWith(u"at "))
        return QString();
    text = text.mid(3);
    if (const qsizetype in = text.indexOf(u" in "); in > 0)
        text = text.left(in);
    if (const qsizetype paren = text.indexOf(u'('); paren > 0)
        text = text.left(paren);
    return text.left(kMaxFrameLength).toString();
}

QString CrashSignature::siteFrame(QStringView function)
{
    QStringView text = function.trimmed();
    // "void ns::Type::run(int)::<lambda()>" → "ns::Type::run": the parameter list and what
    // follows it go, then the return type and calling convention before the last space.
    if (const qsizetype paren = text.indexOf(u'('); paren > 0)
        text = text.left(paren);
    // Spaces in template arguments do not count: "std::map<int, int> ns::f" gives "ns::f". A name
    // without a return type, such as a constructor's, has no such space and stays whole.
    if (const qsizetype space = lastTopLevel(text, u" "); space >= 0)
        text = text.mid(space + 1);
    return text.left(kMaxFrameLength).toString();
}

QString CrashSignature::signature(QStringView typeName, QStringView frames)
{
    // The line feed keeps the two parts apart, so that moving characters from one to the other
    // changes the hash.
    const QString text = typeName.toString() + u'\n' + frames.toString();
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    // Ten bytes are 80 bits, exactly 16 characters of five bits with no partial group.
    return Base32::encode(QByteArrayView(digest).first(10));
}

QString CrashSignature::shortTypeName(QStringView qualifiedName)
{
    QStringView text = qualifiedName.trimmed();
    for (const QStringView tag : {QStringView(u"class "), QStringView(u"struct ")}) {
        if (text.startsWith(tag)) {
            text = text.mid(tag.size()).trimmed();
            break;
        }
    }
    const qsizetype colons = lastTopLevel(text, u"::");
    return (colons < 0 ? text : text.mid(colons + 2)).toString();
}

} // namespace vexlane
