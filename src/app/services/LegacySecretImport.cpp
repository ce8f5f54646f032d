/*
 * Turns each protected .dat file of a folder into an entry of the secret store. One file is read,
 * unprotected, decoded as UTF-8, checked against the store, saved, and only then deleted. An
 * exception caught on the way leaves the file in place, and the loop goes on with the next. On
 * Windows the unprotecting is done by DPAPI behind IUnprotect.
 */
#include "app/services/LegacySecretImport.h"

#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/services/ISecretStore.h"
#include "app/services/SecretBytes.h"
#include "base/Error.h"

#ifdef Q_OS_WIN
#include <windows.h>
#include <dpapi.h>
#endif

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

// readAll() reports a failure only through error(), so that is checked afterwards: a file read in
// part throws instead of passing for a whole one.
QByteArray readProtected(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IOException(file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw IOException(file.errorString());
    return bytes;
}

#ifdef Q_OS_WIN
class DpapiUnprotect final : public IUnprotect {
public:
    QByteArray unprotect(const QByteArray& protectedBytes) override
    {
        // The structure wants a writable pointer although the input is only read, hence the
        // const_cast.
        DATA_BLOB in{DWORD(protectedBytes.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(protectedBytes.data()))};
        DATA_BLOB out{0, nullptr};
        // The flag makes the call fail where it would otherwise have to show a prompt.
        if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                                &out))
            throw CryptographicException(
                u"The data could not be unprotected (%1)."_s.arg(qulonglong(GetLastError())));
        QByteArray plain(reinterpret_cast<const char*>(out.pbData), qsizetype(out.cbData));
        // The system allocated this buffer and the caller must free it. The order matters: copy
        // the bytes out, overwrite them, then release the memory.
        SecureZeroMemory(out.pbData, out.cbData);
        LocalFree(out.pbData);
        return plain;
    }
};
#endif

} // namespace

#ifdef Q_OS_WIN
std::shared_ptr<IUnprotect> LegacySecretImport::systemUnprotect()
{
    return std::make_shared<DpapiUnprotect>();
}
#endif

LegacySecretImport::LegacySecretImport(QString folder, std::shared_ptr<IUnprotect> unprotect,
                                       Logger logger)
    : m_folder(std::move(folder)), m_unprotect(std::move(unprotect)), m_logger(std::move(logger))
{
}

QCoro::Task<void> LegacySecretImport::runAsync(std::shared_ptr<ISecretStore> store)
{
    const QDir dir(m_folder);
    if (!dir.exists())
        co_return;
    const QStringList files =
        dir.entryList({u"*.dat"_s}, QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QString& fileName : files) {
        const QString path = dir.absoluteFilePath(fileName);
        // Only the last suffix is dropped: "a.b.dat" gives the entry name "a.b".
        const QString name = QFileInfo(fileName).completeBaseName();
        bool imported = false;
        try {
            QByteArray plain = m_unprotect->unprotect(readProtected(path));
            const QString secret = QString::fromUtf8(plain);
            wipeSecret(plain);
            // Trimming serves this test alone; the secret is saved with its white space intact.
            if (!secret.trimmed().isEmpty()) {
                QCoro::Task<SecretPresence> exists = store->existsAsync(name);
                const SecretPresence presence = co_await std::move(exists);
                // An entry the store cannot tell about may hold a newer secret: the file
                // waits for a start that can tell.
                if (presence == SecretPresence::Unknown)
                    throw InvalidOperationException(
                        u"The keychain could not tell whether it holds the entry"_s);
                // When the entry is Stored, the store's secret wins over the file's, and the file
                // still counts as imported.
                if (presence == SecretPresence::NotStored) {
                    QCoro::Task<void> save = store->saveAsync(name, secret);
                    co_await std::move(save);
                    m_logger.info(u"Moved {0} from the DPAPI file to Credential Manager", name);
                }
            }
            imported = true;
        } catch (const std::exception& e) {
            // Kept for the next start: deleting it would lose a secret the store never got.
            m_logger.warn(e, u"Could not import legacy secret {0}", path);
        }
        if (!imported)
            continue;
        QFile file(path);
        if (!file.remove())
            m_logger.warn(IOException(file.errorString()), u"Could not delete legacy secret {0}",
                          path);
    }
    std::error_code failure;
    // A directory is removed only when empty, so a kept file or one with another suffix makes this
    // fail. The error_code form reports that without throwing.
    std::filesystem::remove(std::filesystem::path(m_folder.toStdU16String()), failure);
    if (failure)
        m_logger.debug(IOException(QString::fromStdString(failure.message())),
                       u"Legacy secrets directory left in place");
}

} // namespace vexlane
