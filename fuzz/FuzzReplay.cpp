// The main of a fuzz program built without libFuzzer: it feeds the program's entry point
// each input named on the command line once, the way libFuzzer replays a corpus, so that the
// test build compiles every program and runs it on its seeds and kept findings.
// Usage: fuzz_replay_<name> PATH... [--lines PATH...]
//   PATH       a file: one input
//   PATH/      a folder: each file in it, in name order (none when there is no such folder)
//   --lines    the files named after it give one input per line (its line feed included)
// A finding ends the program as it ends a fuzz run (abort); an input path that cannot be
// read, or no input at all, is an error.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int replayed = 0;

/// Runs one input from a buffer of its own exact size, so that the sanitizer sees a read
/// past its end, as under libFuzzer.
void replay(const char* at, qsizetype size)
{
    const std::unique_ptr<uint8_t[]> copy(new uint8_t[size_t(size)]);
    if (size > 0)
        std::memcpy(copy.get(), at, size_t(size));
    LLVMFuzzerTestOneInput(copy.get(), size_t(size));
    ++replayed;
}

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "fuzz replay: %s\n", qPrintable(what));
    std::exit(2);
}

void replayFile(const QString& path, bool byLine)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(u"cannot read " + path + u": " + file.errorString());
    const QByteArray bytes = file.readAll();
    if (!byLine) {
        replay(bytes.constData(), bytes.size());
        return;
    }
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', from);
        const qsizetype to = end < 0 ? bytes.size() : end + 1;
        replay(bytes.constData() + from, to - from);
        from = to;
    }
}

} // namespace

int main(int argc, char** argv)
{
    bool byLine = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QFile::decodeName(argv[i]);
        if (arg == u"--lines") {
            byLine = true;
            continue;
        }
        if (arg.endsWith(u'/')) {
            const QDir folder(arg);
            const QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
            for (const QString& name : names)
                replayFile(folder.filePath(name), byLine);
        } else {
            replayFile(arg, byLine);
        }
    }
    if (replayed == 0)
        fail(QStringLiteral("no input to replay"));
    std::printf("%d inputs replayed\n", replayed);
    return 0;
}
