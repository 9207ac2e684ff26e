// The automatic update: which files changed, who confirms them, and putting them in place
// all at once. Downloads go to staging names beside their targets, so a failure midway
// leaves the program as it was.
#include "core/text/md5_digest.h"
#include "core/transport/signature.h"
#include "core/transport/tcp_client.h"
#include "core/transport/transport_helpers.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/string_list.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace
{

const QString kManifest = QStringLiteral("qelupdate.manifest");
const QString kSignature = QStringLiteral("qelupdate.sig");
const QString kStaging = QStringLiteral(".qelnew");

struct TPending {
    TUpdateItem item;
    int folder = 0;        // index of its server folder
    QString relative;      // name inside the server folder
    QString hash;          // MD5 of the listing
    QString staging;
    QByteArray sha256;
    bool code = false;
    TDateTime modified = 0;
};

// Files the platform would run: ELF binaries and scripts.
bool isCode(const QByteArray &bytes)
{
    return bytes.startsWith("\x7f" "ELF") || bytes.startsWith("#!");
}

QString normalName(const QString &name)
{
    QString n = name.trimmed();
    n.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return n.toLower();
}

// Manifest lines: hexadecimal SHA-256, blanks, the name inside the folder.
QHash<QString, QByteArray> parseManifest(const QByteArray &text)
{
    QHash<QString, QByteArray> out;
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        const int gap = line.indexOf(' ') >= 0 ? line.indexOf(' ') : line.indexOf('\t');
        if (gap != 64)
            continue;
        out.insert(normalName(QString::fromUtf8(line.mid(gap).trimmed())),
                   line.left(gap).toLower());
    }
    return out;
}

void dropStaging(const std::vector<TPending> &files)
{
    for (const TPending &p : files)
        if (!p.staging.isEmpty())
            QFile::remove(p.staging);
}

bool isProtected(const QString &local, const QString &appPath, const QStringList &protect)
{
    const QString folder = QFileInfo(local).absolutePath() + QLatin1Char('/');
    for (const QString &entry : protect) {
        if (entry.trimmed().isEmpty())
            continue;
        const QString dir = qel::path::ResolveUnder(appPath, entry.trimmed());
        if (dir.isEmpty())
            continue;
        const QString withSlash = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
        if (folder.compare(QDir::cleanPath(withSlash) + QLatin1Char('/'), Qt::CaseInsensitive) ==
            0)
            return true;
    }
    return false;
}

} // namespace

struct TkivTCPClient::TUpdatePlan {
    QStringList rdirs;  // the server folders, as UpdateRDir lists them
    std::vector<TPending> files;
    bool installed = false;  // some file was put in place
};

void TkivTCPClient::setAppPath(const QString &dir)
{
    FAppPath = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    if (FTCPThread)
        FTCPThread->FAppPath = FAppPath;
}

void TkivTCPClient::RestartApp()
{
    setActive(false);
    const QString self =
        QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    const auto start = StartDetached ? StartDetached
                                     : [](const QString &p, const QStringList &a,
                                          const QString &d) {
                                           return QProcess::startDetached(p, a, d);
                                       };
    start(self, {QStringLiteral("3")}, FAppPath);
    if (QCoreApplication::instance())
        QCoreApplication::quit();
}

bool TkivTCPClient::CheckUpdate(bool isConfirm, bool isSelect)
{
    CheckUpdated = true;
    NeedReStart = false;
    Updating = true;
    struct TEnd {
        TkivTCPClient *c;
        ~TEnd() { c->Updating = false; }
    } end{this};

    TUpdatePlan plan;
    plan.rdirs = UpdateRDir.split(QLatin1Char(';'));
    const QStringList &rdirs = plan.rdirs;
    std::vector<TPending> &files = plan.files;
    const QStringList ldirs = UpdateLDir.split(QLatin1Char(';'));
    Log(QStringLiteral("正在检测升级文件，检测目录数：%1...").arg(rdirs.size()));
    TStringList RFiles, LFiles, Sizes, Times;
    for (int i = 0; i < rdirs.size(); ++i) {
        if (rdirs[i].trimmed().isEmpty())
            continue;
        QString ldir = i < ldirs.size() ? ldirs[i] : QString();
        if (ldir.trimmed().isEmpty()) {
            ldir = FAppPath;
        } else {
            // Local folders stay inside the program folder.
            ldir = qel::path::ConfinedPath(FAppPath, ldir);
            if (ldir.isEmpty()) {
                Log(QStringLiteral("升级目录不在程序目录内：") + ldirs[i]);
                continue;
            }
        }
        TStringList r, l, s, t, h;
        GetChangedFiles(rdirs[i], ldir, r, l, s, t, true, true, &h);
        const QString rdir =
            rdirs[i].endsWith(QLatin1Char('\\')) ? rdirs[i] : rdirs[i] + QLatin1Char('\\');
        for (int k = 0; k < r.Count(); ++k) {
            TPending p;
            p.folder = i;
            p.relative = r[k].mid(rdir.size());
            const QString n = normalName(p.relative);
            if (n == kManifest || n == kSignature || n.endsWith(kStaging))
                continue;
            p.item.remote = r[k];
            p.item.local = l[k];
            p.item.size = s[k];
            p.item.time = t[k];
            p.item.exists = QFileInfo::exists(l[k]);
            p.hash = h[k];
            files.push_back(p);
        }
    }
    Log(QStringLiteral("取得服务器Hash文件列表数据，待升级文件数量：%1").arg(files.size()));
    if (files.empty())
        return false;

    for (const TPending &p : files) {
        RFiles.Add(p.item.remote);
        LFiles.Add(p.item.local);
        Sizes.Add(p.item.size);
        Times.Add(p.item.time);
    }
    bool proceed = !isConfirm;
    QObject *hostForm = nullptr;
    if (OnQelShowUpdateForm)
        OnQelShowUpdateForm(this, RFiles, LFiles, Sizes, Times, hostForm);
    std::unique_ptr<IUpdateUi> ui = CreateUpdateUi();
    bool confirmed = false;
    if (isConfirm) {
        if (hostForm) {
            // The host's form downloads by itself, through DownloadUpdateFiles; its read
            // progress goes to the host.
            struct THostEnd {
                TkivTCPClient *c;
                ~THostEnd()
                {
                    c->m_hostUpdate = nullptr;
                    c->m_hostUpdateForm = nullptr;
                }
            } hostEnd{this};
            m_hostUpdateForm = hostForm;
            m_hostUpdate = &plan;
            if (ui)
                ui->RunHostForm(hostForm);
            return plan.installed;
        }
        const QStringList protect = ProtectDir.split(QLatin1Char(';'));
        std::vector<TUpdateItem> items;
        for (TPending &p : files) {
            p.item.ticked = !(isSelect && p.item.exists &&
                              isProtected(p.item.local, FAppPath, protect));
            p.item.locked = !isSelect;
            items.push_back(p.item);
        }
        if (ui && ui->Confirm(items, isSelect)) {
            std::vector<TPending> kept;
            for (size_t i = 0; i < files.size(); ++i)
                if (!isSelect || items[i].ticked)
                    kept.push_back(files[i]);
            files.swap(kept);
            proceed = true;
            confirmed = true;
        }
    }
    // A host form downloads by itself.
    if (hostForm || !proceed || files.empty())
        return false;

    std::vector<TUpdateItem> rows;
    for (const TPending &p : files)
        rows.push_back(p.item);
    if (ui)
        ui->BeginProgress(rows);
    m_updateProgress = ui.get();
    struct TProgressEnd {
        TkivTCPClient *c;
        IUpdateUi *ui;
        ~TProgressEnd()
        {
            c->m_updateProgress = nullptr;
            if (ui)
                ui->EndProgress();
        }
    } progressEnd{this, ui.get()};
    IUpdateUi *progress = ui.get();
    return installUpdate(
        plan, confirmed, progress, FFileTimeOut * 1000,
        [progress](int i) {
            if (progress)
                progress->SetRow(i + 1);
        },
        [progress](int) {
            if (progress)
                progress->SetProgress(100);
        });
}

bool TkivTCPClient::DownloadUpdateFiles(const TStringList &RFiles, const TStringList &LFiles,
                                        const std::function<void(int)> &onRow,
                                        const std::function<void(int)> &onStaged,
                                        int ATimeOut)
{
    TUpdatePlan plan;
    plan.rdirs = m_hostUpdate ? m_hostUpdate->rdirs : UpdateRDir.split(QLatin1Char(';'));
    const auto bare = [](const QString &name) {
        QString n = normalName(name);
        while (n.startsWith(QLatin1Char('\\')))
            n.remove(0, 1);
        return n;
    };
    for (int i = 0; i < RFiles.Count(); ++i) {
        const QString remote = RFiles[i];
        const QString local = i < LFiles.Count() ? LFiles[i] : QString();
        const TPending *offered = nullptr;
        if (m_hostUpdate)
            for (const TPending &p : m_hostUpdate->files)
                if (normalName(p.item.remote) == normalName(remote) && p.item.local == local) {
                    offered = &p;
                    break;
                }
        if (offered) {
            plan.files.push_back(*offered);
            continue;
        }
        // Not from this update's listing: its folder and digest as the listing would give.
        TPending p;
        p.item.remote = remote;
        p.item.local = local.isEmpty() ? qel::path::ConfinedPath(FAppPath, remote) : local;
        if (p.item.local.isEmpty()) {
            FLastError = QStringLiteral("文件名不在程序目录内：") + remote;
            Log(FLastError);
            return false;
        }
        p.item.exists = QFileInfo::exists(p.item.local);
        p.folder = -1;
        const QString name = bare(remote);
        for (int k = 0; k < plan.rdirs.size() && p.folder < 0; ++k) {
            QString rdir = bare(plan.rdirs[k]);
            if (rdir.isEmpty())
                continue;
            if (!rdir.endsWith(QLatin1Char('\\')))
                rdir += QLatin1Char('\\');
            if (name.startsWith(rdir)) {
                p.folder = k;
                p.relative = name.mid(rdir.size());
            }
        }
        p.hash = GetFileHash(remote);
        plan.files.push_back(p);
    }
    const bool result = installUpdate(plan, true, nullptr,
                                      ATimeOut < 0 ? FFileTimeOut * 1000 : ATimeOut, onRow,
                                      onStaged);
    if (m_hostUpdate)
        m_hostUpdate->installed = m_hostUpdate->installed || result;
    return result;
}

bool TkivTCPClient::installUpdate(TUpdatePlan &plan, bool confirmed, IUpdateUi *ui, int ms,
                                  const std::function<void(int)> &onRow,
                                  const std::function<void(int)> &onStaged)
{
    std::vector<TPending> &files = plan.files;
    if (files.empty())
        return false;
    // The update's own window shows the progress instead of the wait window.
    struct TWaitBack {
        TkivTCPClient *c;
        bool wait;
        ~TWaitBack() { c->QelShowWaitForm = wait; }
    } waitBack{this, QelShowWaitForm};
    QelShowWaitForm = false;

    const auto fail = [&](const QString &text) {
        dropStaging(files);
        FLastError = text;
        Log(text);
        return false;
    };
    for (size_t i = 0; i < files.size(); ++i) {
        TPending &p = files[i];
        if (onRow)
            onRow(static_cast<int>(i));
        const QString failed =
            QStringLiteral("升级文件：") + p.item.remote + QStringLiteral("失败，升级终止！");
        QByteArray bytes;
        const bool got = QelUpdateFileTime ? GetNewStream(bytes, p.item.remote, 0, ms)
                                           : GetStream(bytes, p.item.remote, ms);
        if (!got)
            return fail(failed);
        if (QelUpdateFileTime)
            p.modified = FTCPThread->FileInfo().FFileModTime;
        const QString md5 =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        if (!p.hash.isEmpty() && md5.compare(p.hash, Qt::CaseInsensitive) != 0)
            return fail(failed);
        p.code = isCode(bytes);
        p.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        p.staging = p.item.local + kStaging;
        ForceFileDirectory(p.staging);
        QSaveFile f(p.staging);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
            p.staging.clear();
            return fail(failed);
        }
        if (onStaged)
            onStaged(static_cast<int>(i));
    }

    // Code runs after the restart: it needs the signed manifest of its folder.
    bool anyCode = false;
    for (const TPending &p : files)
        anyCode = anyCode || p.code;
    if (anyCode) {
        const QString keyFile =
            UpdatePublicKey.trimmed().isEmpty()
                ? QString()
                : qel::path::ConfinedPath(FAppPath, UpdatePublicKey.trimmed());
        QByteArray pem;
        if (!keyFile.isEmpty()) {
            QFile k(keyFile);
            if (k.open(QIODevice::ReadOnly))
                pem = k.readAll();
            if (pem.isEmpty())
                return fail(QStringLiteral("升级公钥文件无法读取：") + UpdatePublicKey);
        }
        if (pem.isEmpty()) {
            Log(QStringLiteral("升级文件未签名：程序文件须经用户确认"));
            if (!confirmed) {
                std::vector<TUpdateItem> items;
                std::vector<size_t> at;
                for (size_t i = 0; i < files.size(); ++i)
                    if (files[i].code) {
                        TUpdateItem it = files[i].item;
                        it.ticked = false;
                        items.push_back(it);
                        at.push_back(i);
                    }
                const bool ok = ui && ui->Confirm(items, true);
                for (size_t k = 0; k < at.size(); ++k)
                    if (!ok || !items[k].ticked) {
                        QFile::remove(files[at[k]].staging);
                        files[at[k]].staging.clear();
                    }
            }
        } else {
            QHash<int, QHash<QString, QByteArray>> manifests;
            for (const TPending &p : files) {
                if (!p.code || manifests.contains(p.folder))
                    continue;
                QString rdir = p.folder >= 0 && p.folder < plan.rdirs.size()
                                   ? plan.rdirs[p.folder]
                                   : QString();
                if (rdir.trimmed().isEmpty())
                    return fail(QStringLiteral("升级文件签名校验失败：") + p.item.remote);
                if (!rdir.endsWith(QLatin1Char('\\')))
                    rdir += QLatin1Char('\\');
                QByteArray text, sig;
                const bool got = GetStream(text, rdir + kManifest, ms) &&
                                 GetStream(sig, rdir + kSignature, ms);
                if (!got || !qel::VerifyEd25519(pem, text, QByteArray::fromBase64(sig.trimmed())))
                    return fail(QStringLiteral("升级文件签名校验失败：") + rdir);
                manifests.insert(p.folder, parseManifest(text));
            }
            for (const TPending &p : files)
                if (p.code &&
                    manifests[p.folder].value(normalName(p.relative)) != p.sha256)
                    return fail(QStringLiteral("升级文件签名校验失败：") + p.item.remote);
        }
    }

    // Everything arrived: put the files in place.
    const QString self =
        QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    bool result = false;
    for (TPending &p : files) {
        if (p.staging.isEmpty())
            continue;
        QString error;
        const bool existed = QFileInfo::exists(p.item.local);
        if (existed && !RotateToBak(p.item.local, &error)) {
            Log(QStringLiteral("升级文件：") + p.item.local + QStringLiteral("：") + error);
            QFile::remove(p.staging);
            continue;
        }
        if (!QFile::rename(p.staging, p.item.local)) {
            Log(QStringLiteral("升级文件改名失败：") + p.item.local);
            // Only the copy just made goes back; an older ".bak" of a new file stays put.
            if (existed)
                QFile::rename(p.item.local + QStringLiteral(".bak"), p.item.local);
            QFile::remove(p.staging);
            continue;
        }
        if (p.modified > 0) {
            QFile f(p.item.local);
            if (f.open(QIODevice::ReadWrite))
                f.setFileTime(DateTimeToQDateTime(p.modified), QFileDevice::FileModificationTime);
        }
        if (!self.isEmpty() &&
            QFileInfo(p.item.local).absoluteFilePath().compare(self, Qt::CaseInsensitive) == 0)
            NeedReStart = true;
        result = true;
        if (OnUpdatedFile)
            OnUpdatedFile(this, p.item.local, NeedReStart);
    }
    plan.installed = plan.installed || result;
    return result;
}
