#include "client/qel_define.h"

#include "client/data_lock.h"
#include "client/push_form.h"
#include "client/set_my_work.h"
#include "client/set_skin.h"
#include "client/work_warn.h"
#include "core/data/qel_data_set.h"
#include "core/session/app_para.h"
#include "core/session/form_messages.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/safe_path.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

namespace
{
constexpr qint64 kAnnouncementPrivilege = 80198004;
const QString kExeExCode = QStringLiteral("QelvanExeEx");

void replaceNoCase(QString &text, const QString &what, const QString &with)
{
    text.replace(what, with, Qt::CaseInsensitive);
}

void hint(const QString &text)
{
    if (TDM *dm = GetDM())
        dm->ShowHint(text, 0, 1500);
}

// Where a configured program lives: "$AppPath$..." under the program folder (refused when
// it would leave it), anything else as written.
QString programFile(const QString &configured)
{
    static const QString app = QStringLiteral("$AppPath$");
    if (configured.startsWith(app, Qt::CaseInsensitive)) {
        QString rest = configured.mid(app.size());
        while (rest.startsWith(u'\\') || rest.startsWith(u'/'))
            rest.remove(0, 1);
        return qel::path::ProgramPath(rest);
    }
    return configured;
}
} // namespace

TQelDefine::TQelDefine(QWidget *fMain) : m_fMain(fMain)
{
    m_fPush = std::make_unique<TfPush>();
}

TQelDefine::~TQelDefine() = default;

void TQelDefine::SetMenu(TMenuItem *n)
{
    if (!n)
        return;
    n->Visible = false;
    const QString name = n->objectName().toLower();
    if (name == QLatin1String("nskin")) {
        n->Visible = true;
        n->OnClick = [this, n](QObject *) { OpenSkinChooser(n->Tag); };
    } else if (name == QLatin1String("nworkwarn")) {
        n->Visible = true;
        n->OnClick = [this](QObject *) { ShowWorkWarn(); };
    } else if (name == QLatin1String("naddmywork") || name == QLatin1String("nsysset")) {
        n->Visible = true;
    } else if (name == QLatin1String("ndatalock")) {
        n->Visible = true;
        n->OnClick = [this](QObject *) { ShowDataLock(); };
    } else if (name == QLatin1String("nqelexeex")) {
        n->Visible = LoadExeEX(n);
    }
}

QString TQelDefine::GetValue(const QString &sName) const
{
    return sName.compare(QLatin1String("naddmywork"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("1")
               : QString();
}

bool TQelDefine::LoadExeEX(TMenuItem *nRoot)
{
    if (FQelExeExList.Count() > 0)
        return true;
    TQelDataSet *rows = GetQelParam()->appDetailDs();
    if (!rows || !nRoot)
        return false;
    for (int r = 0; r < rows->getRecordCount(); ++r) {
        if (rows->getValueByName(QStringLiteral("appCode"), QString(), r)
                .compare(kExeExCode, Qt::CaseInsensitive) != 0)
            continue;
        const QString content = rows->getValueByName(QStringLiteral("content"), QString(), r);
        if (content.trimmed().isEmpty())
            continue;
        const QJsonArray programs = QJsonDocument::fromJson(content.toUtf8()).array();
        for (const QJsonValue &v : programs) {
            const QJsonObject o = v.toObject();
            const QString itemName =
                QStringLiteral("nExeEx_") + QString::number(FQelExeExList.Count());
            auto *item = new TMenuItem(nRoot->parent(), o.value(QStringLiteral("Name")).toString());
            item->setObjectName(itemName);
            item->OnClick = [this, item](QObject *) { nQelExeExClick(item); };
            item->Visible = true;
            nRoot->Add(item);
            FQelExeExList.Add(itemName + QLatin1Char('=') +
                              QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
        }
    }
    return FQelExeExList.Count() > 0;
}

void TQelDefine::nQelExeExClick(TMenuItem *Sender)
{
    if (!Sender)
        return;
    const QJsonObject o =
        QJsonDocument::fromJson(FQelExeExList.Values(Sender->objectName()).toUtf8()).object();
    const QString configured = o.value(QStringLiteral("file")).toString().trimmed();
    if (configured.isEmpty())
        return;
    const QString file = programFile(configured);
    const QString shown = QString(configured)
                              .replace(QStringLiteral("$AppPath$"), qel::path::ProgramDir() + u'/',
                                       Qt::CaseInsensitive);
    const bool exists = !file.isEmpty() && QFileInfo(file).isFile();
    // A bare name (no drive, no folder) is found on PATH, as the shell would.
    static const QRegularExpression pathLike(QStringLiteral("[:/\\\\]"));
    const bool bare = !configured.contains(pathLike);
    if (!exists && !bare) {
        hint(QStringLiteral("找不到 ") + shown + QStringLiteral("程序 "));
        return;
    }
    TqelParam *session = GetQelParam();
    const QString param = o.value(QStringLiteral("param")).toString();
    const QString passwordTag = QStringLiteral("$OpterPassword$");
    QString program = exists ? QFileInfo(file).absoluteFilePath() : configured;
    const QString dir = exists ? QFileInfo(file).absolutePath() : qel::path::ProgramDir();
    // Documents open in the desktop's viewer for their type, which never gets the login.
    const bool document = exists && !QFileInfo(file).isExecutable();
    const bool asksLogin = !document && param.contains(passwordTag, Qt::CaseInsensitive);
    // The user's code fills its place inside one argument, whatever blanks it holds; the
    // password never goes on a command line.
    QStringList programArgs;
    for (QString arg : QProcess::splitCommand(param)) {
        if (arg.compare(passwordTag, Qt::CaseInsensitive) == 0)
            continue;
        replaceNoCase(arg, QStringLiteral("$opterCode$"), session->m_opterCode);
        replaceNoCase(arg, passwordTag, QString());
        programArgs << arg;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QString::fromLatin1(kCodeEnv));
    env.remove(QString::fromLatin1(kPasswordEnv));
    if (asksLogin) {
        env.insert(QString::fromLatin1(kCodeEnv), session->m_opterCode);
        env.insert(QString::fromLatin1(kPasswordEnv), session->m_OpterPassword);
    }
    if (document) {
        programArgs = QStringList{program};
        program = QStringLiteral("xdg-open");
    }
    if (!StartProgram || !StartProgram(program, programArgs, dir, env))
        hint(QStringLiteral("找不到 ") + shown + QStringLiteral("程序 "));
}

int TQelDefine::GetClassMess(int type)
{
    if (type == 10)
        return SetMyWork() ? 1 : 0;
    return 0;
}

int TQelDefine::GetFormMess(QObject *Sender, TQelfmMess &ReMess)
{
    switch (ReMess.iMessType) {
    case 10:
        m_fPush->SetSGMass(Sender, ReMess.sValue);
        return 0;
    case 305:
        return CallMsg(Sender, ReMess);
    default:
        return 0;
    }
}

int TQelDefine::CallMsg(QObject *Sender, TQelfmMess &ReMess)
{
    TAppPara *para = GetAppPara();
    if (!para)
        return -1;
    TqelParam *session = GetQelParam();
    if (ReMess.iPrivilegeID == 2) {
        TQelfmMess open;
        open.iMessType = qel::fmmess::kOpenTab;
        open.iPrivilegeID = kAnnouncementPrivilege;
        session->SendMessToMain(Sender, open);
        return -1;
    }
    if (ReMess.sValue != QLatin1String("0") &&
        session->GetTCPMess(QStringLiteral("MSG"), true).isEmpty())
        return -1;
    TDM *dm = GetDM();
    TkivTCPClient *client = para->ATCPClient.data();
    if (!dm || !client || !session->setSqlAppCodeByID(QStringLiteral("QelDefine_sys_msg"), true))
        return -1;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("opterid"), session->m_opterID, qelStrQuoted);
    const QString sql = res->getsql();
    if (sql.trimmed().isEmpty() ||
        !client->TCPOpenSQL(sql, dm->qry1, QStringLiteral("系统公告"), false) ||
        dm->qry1->IsEmpty())
        return -1;
    if (dm->getFieldByName(QStringLiteral("times")).trimmed().toInt() <= 0)
        return -1;
    ReMess.sValue = dm->getFieldByName(QStringLiteral("msg"));
    if (ReMess.iPrivilegeID != 0)
        return 1;
    if (para->qelMessageBox(ReMess.sValue, 4 | 64) == IDNO)
        return -1;
    TQelfmMess open = ReMess;
    open.iPrivilegeID = 2;
    return CallMsg(Sender, open);
}

bool TQelDefine::SetMyWork()
{
    auto editor = std::make_unique<TfSetMyWork>(m_fMain);
    editor->setWindowFlag(Qt::Window);
    if (!editor->initFm(0, QString(), 0))
        return false;
    editor->qelShowModal(wsNormal);
    return editor->m_isOK;
}

void TQelDefine::OpenSkinChooser(qint64 tag)
{
    auto *form = new TfSetSkin(nullptr, tag);
    form->OnRestart = [this] {
        if (OnRestart)
            OnRestart();
    };
    form->Loaded();
    form->FillList();
    GetQelParam()->AddFormTab(form, tag);
}

void TQelDefine::ShowWorkWarn()
{
    auto form = std::make_unique<TfmWorkWarn>(m_fMain);
    form->setWindowFlag(Qt::Window);
    form->qelShowModal(wsNormal);
}

void TQelDefine::ShowDataLock()
{
    auto form = std::make_unique<TfDataLock>(m_fMain);
    form->setWindowFlag(Qt::Window);
    form->qelShowModal(wsNormal);
}
