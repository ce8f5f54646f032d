#include "app/updates/WindowsUpdatePlatform.h"

#if defined(Q_OS_WIN)

// clang-format off
#include <windows.h>
#include <wincrypt.h>
#include <softpub.h>
#include <wintrust.h>
// clang-format on

#include <string>

#include <QDesktopServices>
#include <QFile>
#include <QStringDecoder>
#include <QUrl>
#include <QtGui/private/qzipreader_p.h>

#include "app/BuildConfig.h"
#include "app/updates/SignerName.h"
#include "app/updates/UpdateManifest.h"
#include "base/Error.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

QString expectedPublisher()
{
    return QString::fromUtf16(buildconfig::kUpdatePublisher);
}

/// `name` as its X.500 text ("CN=…, O=…, C=…").
QString nameText(const CERT_NAME_BLOB& name)
{
    const DWORD type = CERT_X500_NAME_STR;
    const DWORD size =
        CertNameToStrW(X509_ASN_ENCODING, const_cast<CERT_NAME_BLOB*>(&name), type, nullptr, 0);
    if (size <= 1)
        return {};
    std::wstring text(size, L'\0');
    CertNameToStrW(X509_ASN_ENCODING, const_cast<CERT_NAME_BLOB*>(&name), type, text.data(), size);
    return QString::fromWCharArray(text.c_str());
}

/// The subject of the certificate that signed what `state` verified.
QString signerSubject(HANDLE state)
{
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(state);
    if (!provider)
        return {};
    CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
    if (!signer || signer->csCertChain == 0 || !signer->pasCertChain)
        return {};
    const CERT_CONTEXT* certificate = signer->pasCertChain[0].pCert;
    if (!certificate || !certificate->pCertInfo)
        return {};
    return nameText(certificate->pCertInfo->Subject);
}

} // namespace

QString WindowsUpdatePlatform::slug() const
{
    return u"win-x64"_s;
}

QString WindowsUpdatePlatform::packageExtension() const
{
    return u".msix"_s;
}

QCoro::Task<void> WindowsUpdatePlatform::verifyAsync(QString path)
{
    PackageVerifier::ensureTrusted(path);
    co_return;
}

QCoro::Task<void> WindowsUpdatePlatform::installAsync(QString path)
{
    // The shell's default action for the package starts the system's package installer.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw InvalidOperationException(u"Could not open "_s + path + u"."_s);
    co_return;
}

void PackageVerifier::ensureTrusted(const QString& path)
{
    const QString expected = expectedPublisher();
    const QString signer = verifyTrust(path);
    // Any trusted certificate may carry the maker's name in its manifest: the certificate
    // itself must be the maker's too. The system prints its subject in an order of its own.
    // Checked first, so that nothing of a package someone else signed is unpacked.
    if (!SignerName::same(signer, expected))
        throw InvalidOperationException(u"The update package is signed by '"_s + signer +
                                        u"', not by Vexlane."_s);
    const QString publisher = readPublisher(path);
    if (publisher != expected)
        throw InvalidOperationException(u"The update package is published by '"_s + publisher +
                                        u"', not by Vexlane."_s);
}

QString PackageVerifier::readPublisher(const QString& path)
{
    QZipReader zip(path, QIODevice::ReadOnly);
    bool found = false;
    qint64 size = 0;
    const QList<QZipReader::FileInfo> entries = zip.fileInfoList();
    for (const QZipReader::FileInfo& entry : entries) {
        if (entry.isFile && entry.filePath == u"AppxManifest.xml"_s) {
            // The first such entry: the one fileData unpacks where its name is stored as listed.
            found = true;
            size = entry.size;
            break;
        }
    }
    if (!found)
        throw InvalidOperationException(u"The update package has no AppxManifest.xml."_s);
    // Refused before it is unpacked: no real manifest is this large.
    if (size > UpdateManifest::kLargestManifest)
        throw InvalidOperationException(u"The update package declares no publisher."_s);
    const QByteArray bytes = zip.fileData(u"AppxManifest.xml"_s);
    auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decode(encoding.value_or(QStringConverter::Utf8),
                          QStringConverter::Flag::ConvertInitialBom);
    const QString text = decode(bytes);
    return UpdateManifest::publisherOf(text);
}

QString PackageVerifier::verifyTrust(const QString& path)
{
    std::wstring file = path.toStdWString();
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = file.c_str();

    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN | WTD_CACHE_ONLY_URL_RETRIEVAL;
    data.dwStateAction = WTD_STATEACTION_VERIFY;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG answer = WinVerifyTrust(nullptr, &action, &data);
    QString signer;
    if (answer == 0)
        signer = signerSubject(data.hWVTStateData);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(nullptr, &action, &data);
    if (answer != 0)
        throw InvalidOperationException(
            u"The update package is not trusted by Windows (WinVerifyTrust returned 0x"_s +
            QString::number(static_cast<quint32>(answer), 16).toUpper().rightJustified(8, u'0') +
            u")."_s);
    return signer;
}

} // namespace vexlane

#endif
