/*
 * Holds the logged-in account's session: operator fields, privilege flags, clock deviation, the
 * standard SQL parameters, and in-memory datasets for pinyin, control hints, flow codes, port
 * parameters and SQL templates loaded from the application server. Every query goes through
 * openSQL, which needs the TAppPara TCP client. initData saves the state a login replaces, runs
 * loginSteps, and restores that state on any failure. loginSteps delays every change to the
 * parameter map, caches and datasets until its last query has succeeded. Templates are found by id
 * in the app-detail dataset and parsed into a TResSql, whose OnResBefore hook re-adds the
 * account's standard parameters.
 */
#include "core/session/qel_param.h"

#include "core/data/qel_data_set.h"
#include "core/session/app_para.h"
#include "core/session/form_messages.h"
#include "core/session/password_digest.h"
#include "core/sql/sql_values.h"
#include "core/text/base64_alpha.h"
#include "core/text/text_utils.h"
#include "core/transport/log_thread.h"
#include "core/transport/tcp_client.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/sysutils.h"

#include <QCoreApplication>
#include <QMutex>

namespace
{

// The QPointer clears itself when the instance is destroyed, so GetQelParam creates a new one on
// demand.
QPointer<TqelParam> g_qelParam;
QMutex g_presenterLock;
// The presenter is installed and copied under g_presenterLock. presentError calls its copy outside
// the lock.
TSessionErrorPresenter g_presenter;

const QString DateTimeMemo = QStringLiteral("qelParam.getSrcDateTime");

// Ids from the server go into SQL as 64-bit integers; anything else as a literal.
QString SqlId(const QString &id)
{
    // Numeric ids are reformatted through qint64, so " 42" becomes 42 in the SQL. Anything that
    // does not parse, an empty id included, is quoted as a string literal.
    bool ok = false;
    const qint64 v = id.trimmed().toLongLong(&ok);
    return ok ? QString::number(v) : SqlQuoted(id);
}

QString fieldText(TADOQuery &q, const QString &name)
{
    // A missing field gives an empty string rather than an error, so absent columns read as empty.
    TField *f = q.FindField(name);
    return f ? f->AsString() : QString();
}

QString flag(bool v)
{
    // Boolean parameters use -1 for true and 0 for false.
    return v ? QStringLiteral("-1") : QStringLiteral("0");
}

QString scope(const QString &value)
{
    const QString v = value.trimmed();
    // Any scope other than exactly 1 or 2 after trimming collapses to 0: " 2 " stays 2, and "3"
    // becomes 0.
    return v == QLatin1String("1") || v == QLatin1String("2") ? v : QStringLiteral("0");
}

} // namespace

double MeasuredDeviation(const QString &serverText, TDateTime asked, TDateTime answered,
                         double previous)
{
    TDateTime server = 0;
    if (!TryStrToDateTime(serverText.trimmed(), server))
        return 0; // unreadable: the local time counts as the server's
    // A fraction in the server text means sub-second precision, so the deviation is taken directly
    // against the answer time.
    if (serverText.contains(QLatin1Char('.')))
        return server - answered;
    // Whole seconds: the server's clock read somewhere in [server, server + 1 s) while the
    // local clock ran from asked to answered. A deviation that fits stays, so logging in
    // again does not move the clock back by the truncated fraction.
    const double low = server - answered;
    // Example: server 10:00:00, asked 09:59:58.2, answered 09:59:58.6 gives low = +1.4 s and high
    // = +2.8 s. A previous deviation of 2.0 s stays; one of 0.5 s is replaced by 1.4 s.
    const double high = server + 1.0 / SecsPerDay - asked;
    if (previous >= low && previous <= high)
        return previous;
    return server - answered;
}

void SetSessionErrorPresenter(TSessionErrorPresenter presenter)
{
    QMutexLocker lock(&g_presenterLock);
    g_presenter = std::move(presenter);
}

TqelParam *GetQelParam()
{
    // The lazily created instance is parented to the QCoreApplication instance.
    if (!g_qelParam)
        g_qelParam = new TqelParam(QCoreApplication::instance());
    return g_qelParam;
}

void SetQelParam(TqelParam *obj)
{
    // Replaces the process-wide instance without deleting the previous one.
    g_qelParam = obj;
}

TqelParam::TqelParam(QObject *AOwner, const QString &iniFolder)
    : QObject(AOwner), m_resSql(new TResSql(this)), m_PinyinWBDs(new TQelDataSet),
      m_FlowParamDs(new TQelDataSet), m_ControlHintDs(new TQelDataSet),
      m_appDetailDs(new TQelDataSet), m_PortParamDs(new TQelDataSet), qry1(new TADOQuery(this)),
      qry_app_detail(new TADOQuery(this))
{
    QString folder = iniFolder.isEmpty() ? QCoreApplication::applicationDirPath() : iniFolder;
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    // Settings live in qelclient3.conf inside iniFolder, which defaults to the program's
    // directory. A trailing separator is added when it is missing.
    m_qelIni = std::make_unique<TqelINI>(folder + QStringLiteral("qelclient3.conf"));
    // GetPortParam decodes connector parameters with this same alphabet.
    m_qelIni->setBase64(QelBase64Alphabet);
    // The site's code page, when this workstation's settings name one.
    const QString codePage =
        m_qelIni->readIni(QStringLiteral("LocalParam"), QStringLiteral("CodePage"), QString());
    // A false answer is logged as a system error, and construction carries on.
    if (!qel::ansi::applyCodePageSetting(codePage))
        TLogThread::ShowLog(QStringLiteral("[settings] unknown code page: ") + codePage, true,
                            ltSysError);
    // The user's standard parameters reach every template, even after ClearParam.
    m_resSql->OnResBefore = [this](TResSql *sender) {
        // The hook captures this. LoadTemplate copies it into other TResSql objects, which
        // therefore must not outlive this TqelParam.
        for (const TqelData &d : std::as_const(m_SqlParamSeq))
            sender->AddParam(d.name, d.value, d.iStrType);
    };
}

TqelParam::~TqelParam()
{
    // The global is cleared only while it still points here, so destroying a non-current instance
    // leaves SetQelParam's choice in place.
    if (g_qelParam == this)
        g_qelParam = nullptr;
}

bool TqelParam::openSQL(const QString &sql, TADOQuery *query, const QString &memo)
{
    TAppPara *para = GetAppPara();
    TkivTCPClient *client = para ? para->ATCPClient.data() : nullptr;
    if (!client || !client->OpenSQL) {
        // Without a client or its OpenSQL hook, the query is left untouched and m_sErr gets the
        // no-connection text.
        m_sErr = QStringLiteral("没有连接应用服务器");
        return false;
    }
    // The query is closed first, so rows from an earlier use of the same query cannot pass for
    // this call's result.
    query->Close();
    return client->OpenSQL(sql, query, memo, false) && query->Active();
}

int TqelParam::AddFormTab(QObject *frm, qint64 iTag)
{
    // -2 means no host handler is installed; otherwise the handler's answer is passed through.
    return onAddFormTab ? onAddFormTab(iTag, frm) : -2;
}

int TqelParam::getPrivilege(qint64 tag)
{
    // -1 when no privilege handler is installed.
    return onGetPrivilege ? onGetPrivilege(tag) : -1;
}

// --- login ---

QString TqelParam::LoginQueryText(const QString &code, const QString &password)
{
    // The password compared is whatever the caller passes: normally a digest, the clear text only
    // on the legacy path. Server time comes back in the same round trip for the clock deviation.
    return QStringLiteral("select id,code,name,password,roleid,deptid,deptname, "
                          "CONVERT(varchar(20),getdate(),120) datetime  from v_sys_User "
                          " where code=") +
           SqlQuoted(code) + QStringLiteral(" and password=") + SqlQuoted(password);
}

bool TqelParam::loginQuery(const QString &code, const QString &password, TADOQuery &query)
{
    return openSQL(LoginQueryText(code, password), &query);
}

int TqelParam::legacyPasswordRows(const QString &code, bool emptyPassword)
{
    // Counted without any password in the text: an empty one can only match an empty
    // column, any other only a column that is not a digest.
    TADOQuery q;
    if (!openSQL(QStringLiteral("select count(*) count from v_sys_User where code=") +
                     SqlQuoted(code) +
                     (emptyPassword ? QStringLiteral(" and password=''")
                                    : QStringLiteral(" and password<>'' and password not like "
                                                     "'pbkdf2$%'")),
                 &q) ||
        q.IsEmpty())
        return -1;
    TField *f = q.FindField(QStringLiteral("count"));
    // -1 signals a failed query or a missing count column, which loginSteps treats as a failed
    // login. 0 means no legacy row.
    return f ? f->AsInteger() : -1;
}

void TqelParam::upgradeLegacyPassword(const QString &id, const QString &code, const QString &clear)
{
    TAppPara *para = GetAppPara();
    TkivTCPClient *client = para ? para->ATCPClient.data() : nullptr;
    // Without a client offering ExecSQL the upgrade is skipped; the login has already succeeded.
    if (!client || !client->ExecSQL)
        return;
    // Only the row still holding the clear text is rewritten, salted with the row's own
    // code: whatever spelling found the row, every later login computes this digest.
    const QString sql = QStringLiteral("update T_Bas_user set password=") +
                        SqlQuoted(PasswordDigest(LoginCode(code), clear)) +
                        QStringLiteral(" where personnelfilesid=") + SqlId(id) +
                        QStringLiteral(" and password=") + SqlQuoted(clear);
    // A failed update is only logged. The next login finds the clear text again and repeats the
    // upgrade.
    if (!client->ExecSQL(sql, QString()) && para)
        para->ShowLog(QStringLiteral("[login] stored password of user %1 not upgraded: %2")
                          .arg(code, client->LastError()),
                      ltSysError);
}

QString TqelParam::LoginCode(const QString &typed)
{
    // The server compares codes the way SQL compares char columns: trailing blanks do
    // not count. The digest's salt must see the same code, or "leg " and "leg" would
    // find one row but salt two different digests.
    QString code = typed;
    // Only trailing spaces are removed; leading blanks and tabs stay part of the code.
    while (code.endsWith(QLatin1Char(' ')))
        code.chop(1);
    return code;
}

// Everything a login replaces, so that a login failing at any step can put it back.
struct TqelParam::LoginState {
    QString password, id, code, name, roleId, deptId, deptName;
    bool datePri, cashiPri, codePri, cpPri, patSecret;
    QString cashPri, reportPri, patientPri;
    // hostDeviation is TAppPara's copy of the clock deviation, which loginSteps overwrites
    // together with the member.
    double deviation, hostDeviation;
};

TqelParam::LoginState TqelParam::saveLoginState() const
{
    const TAppPara *para = GetAppPara();
    // When no TAppPara exists, its deviation is saved as 0 and restoring writes nothing back to
    // it.
    return {m_OpterPassword,
            m_opterID,
            m_opterCode,
            m_opterName,
            m_roleid,
            m_deptID,
            m_deptName,
            m_datePri,
            m_cashiPri,
            m_codePri,
            m_cpPri,
            m_PatSecret,
            m_cashPri,
            m_reportPri,
            m_patientPri,
            FDeviationDateTime,
            para ? para->FDeviationDateTime : 0};
}

void TqelParam::restoreLoginState(const LoginState &s)
{
    m_OpterPassword = s.password;
    m_opterID = s.id;
    m_opterCode = s.code;
    m_opterName = s.name;
    m_roleid = s.roleId;
    m_deptID = s.deptId;
    m_deptName = s.deptName;
    m_datePri = s.datePri;
    m_cashiPri = s.cashiPri;
    m_codePri = s.codePri;
    m_cpPri = s.cpPri;
    m_PatSecret = s.patSecret;
    m_cashPri = s.cashPri;
    m_reportPri = s.reportPri;
    m_patientPri = s.patientPri;
    FDeviationDateTime = s.deviation;
    if (TAppPara *para = GetAppPara())
        para->FDeviationDateTime = s.hostDeviation;
}

bool TqelParam::initData(const QString &sCode, const QString &sPassword, bool isDigest)
{
    // m_sErr is cleared first. After a failure it holds the failing step's text, or stays empty
    // when that step set none.
    m_sErr.clear();
    const LoginState previous = saveLoginState();
    if (loginSteps(sCode, sPassword, isDigest))
        return true;
    // Restoring also brings back the previous account's flags and deviation, which loginSteps may
    // have overwritten before it failed.
    restoreLoginState(previous);
    return false;
}

bool TqelParam::loginSteps(const QString &sCode, const QString &sPassword, bool isDigest)
{
    const QString code = LoginCode(sCode);
    TADOQuery query;
    // asked is read before the login query so MeasuredDeviation can bracket the moment the server
    // read its clock.
    const TDateTime asked = Now();
    // A supplied digest of the wrong shape is refused before any query is sent.
    if (isDigest && !IsPasswordDigest(sPassword)) {
        m_sErr = QStringLiteral("用户名不存在或密码错误");
        return false;
    }
    // Normally the typed password is hashed with the trimmed code and compared as text. A caller
    // holding a stored digest passes it through unchanged.
    if (!loginQuery(code, isDigest ? sPassword : PasswordDigest(code, sPassword), query))
        return false;
    bool legacy = false;
    // A row still holding the clear password gets one try, and only such a row: the typed
    // text never leaves for an account that holds a digest. A typed digest never counts as
    // a clear password, or a stolen digest would log in.
    if (query.IsEmpty() && !isDigest && !sPassword.startsWith(u"pbkdf2$")) {
        // The count tells whether a clear-text row exists before the typed password is sent. An
        // empty typed password checks only for an empty column.
        const int rows = legacyPasswordRows(code, sPassword.isEmpty());
        if (rows < 0)
            return false;
        // With no legacy row, query stays empty and the login ends with the generic error below.
        if (rows > 0 && !loginQuery(code, sPassword, query))
            return false;
        // The server may compare without regard to case; the clear text must match exactly.
        legacy = !query.IsEmpty() && fieldText(query, QStringLiteral("password")) == sPassword;
        if (!legacy)
            query.Close();
    }
    if (!query.Active() || query.IsEmpty()) {
        m_sErr = QStringLiteral("用户名不存在或密码错误");
        return false;
    }
    const TDateTime answered = Now();
    // The kept password is whatever the caller passed, clear text or digest.
    m_OpterPassword = sPassword;
    m_opterID = fieldText(query, QStringLiteral("id"));
    m_opterCode = fieldText(query, QStringLiteral("code"));
    m_opterName = fieldText(query, QStringLiteral("name"));
    m_roleid = fieldText(query, QStringLiteral("roleid"));
    m_deptID = fieldText(query, QStringLiteral("deptid"));
    m_deptName = fieldText(query, QStringLiteral("deptname"));

    // The previous deviation is passed in so a repeated login that falls within the bracket keeps
    // the measured value.
    FDeviationDateTime = MeasuredDeviation(fieldText(query, QStringLiteral("datetime")), asked,
                                           answered, FDeviationDateTime);
    if (TAppPara *para = GetAppPara())
        para->FDeviationDateTime = FDeviationDateTime;

    // GetAccountPri runs after m_opterCode is set, because its query filters on that code.
    GetAccountPri();

    m_PatSecret = false;
    if (!openSQL(QStringLiteral(" select pri.privilegeid from T_Bas_Personnel_Files pf  left join "
                                "T_Sys_Role_Privilege pri on pri.roleid =pf.roleid   where "
                                "pri.privilegeid = 80114017 and pf.id =") +
                     SqlId(m_opterID),
                 qry1))
        return false;
    // m_PatSecret is true when no row comes back, that is, when the account's role does not hold
    // that privilege id.
    m_PatSecret = qry1->IsEmpty();

    // Parameters and caches are built aside and put in place once every query worked.
    QList<QPair<QString, QString>> basicParams;
    // readBasicParams uses m_opterID, which has already been set above for the new account.
    if (!readBasicParams(basicParams))
        return false;
    TADOQuery pinyin, hints, flow, ports;
    if (!openSQL(QStringLiteral("select rtrim(CONVERT(varchar,letter)) Hz, py1,wb  from "
                                "V_Sys_Pinyin order by letter"),
                 &pinyin) ||
        !openSQL(QStringLiteral("select fromname + '_' + ControlName name,FromName, "
                                "FromCaption,  ControlName, ControlCaption, ControlType, hint, "
                                "ShortCut, NameCaption from T_Sys_Control_Hint order by "
                                "fromname,ControlName"),
                 &hints) ||
        !openSQL(QStringLiteral("select code,value,memo,name from T_Bas_code_detail where "
                                "state= 0 and classid= 36 "),
                 &flow) ||
        !openSQL(QStringLiteral(" select d.code,c.param  from T_Bas_code_detail d  left join "
                                "t_sys_Connector c on convert(varchar,c.ID)=d.value  where "
                                "ClassID=15 "),
                 &ports))
        return false;

    // Nothing below can fail: the new account's state replaces the previous one.
    if (legacy)
        upgradeLegacyPassword(m_opterID, m_opterCode, sPassword);
    // Cached results are per account: another user must not read this one's.
    if (TAppPara *para = GetAppPara(); para && para->ATCPClient)
        para->ATCPClient->SQLFileCache().UserKey = m_opterID;
    const QString searchType = m_qelIni->readIni(QStringLiteral("LocalParam"),
                                                 QStringLiteral("SearchType"), QStringLiteral("2"));
    const std::pair<const char *, QString> standard[] = {
        {"m_roleid", m_roleid},           {"m_deptID", m_deptID},
        {"m_opterID", m_opterID},         {"SearchType", searchType},
        {"m_cashiPri", flag(m_cashiPri)}, {"m_codePri", flag(m_codePri)},
        {"m_cpPri", flag(m_cpPri)},       {"m_reportPri", m_reportPri},
        {"m_patientPri", m_patientPri},   {"m_PatSecret", flag(m_PatSecret)},
    };
    // ClearParam drops the old account's parameters. The ten standard ones are then added with
    // type 0 and captured into m_SqlParamSeq for OnResBefore.
    m_resSql->ClearParam();
    for (const auto &[name, value] : standard)
        m_resSql->AddParam(QString::fromLatin1(name), value, 0);
    m_SqlParamSeq = m_resSql->GetParamSeq();
    putBasicParams(basicParams);
    m_PinyinWBDs->setADOQuery(&pinyin, true);
    // getPinyin looks characters up through the hz column indexed here.
    m_PinyinWBDs->SetIndexName(QStringLiteral("hz"));
    m_ControlHintDs->setADOQuery(&hints, true);
    m_FlowParamDs->setADOQuery(&flow, true);
    m_PortParamDs->setADOQuery(&ports, true);
    return true;
}

void TqelParam::GetAccountPri()
{
    // All four flags start false, and each is set only by a row of its class.
    m_datePri = m_cashiPri = m_codePri = m_cpPri = false;
    // Scopes belong to the account: one without rows must not keep the last user's.
    m_reportPri = m_patientPri = QStringLiteral("0");
    TADOQuery query;
    if (openSQL(QStringLiteral("select classid,name,value from t_bas_code_detail  where state =0 "
                               "and classid in(86,87,88,89,90,108) and name = ") +
                    SqlQuoted(m_opterCode),
                &query, DateTimeMemo)) {
        // Several rows of one class just set the flag again. For classes 90 and 108 the last row's
        // value wins.
        for (query.First(); !query.Eof(); query.Next()) {
            const int classId = fieldText(query, QStringLiteral("classid")).toInt();
            const QString value = fieldText(query, QStringLiteral("value"));
            switch (classId) {
            case 86:
                m_cashiPri = true;
                break;
            case 87:
                m_datePri = true;
                break;
            case 88:
                m_cpPri = true;
                break;
            case 89:
                m_codePri = true;
                break;
            case 90:
                m_reportPri = scope(value);
                break;
            case 108:
                m_patientPri = scope(value);
                break;
            default:
                break;
            }
        }
    }
    // m_cashPri changes only when class 91 returns a row; otherwise the previous value stays.
    if (openSQL(QStringLiteral(" select name from t_bas_code_detail where classid = 91 "), &query,
                DateTimeMemo) &&
        !query.IsEmpty())
        m_cashPri = fieldText(query, QStringLiteral("name"));
}

bool TqelParam::initParamMap()
{
    QList<QPair<QString, QString>> rows;
    // All rows are read before the map is touched, so a failed query leaves the current parameters
    // in place.
    if (!readBasicParams(rows))
        return false;
    putBasicParams(rows);
    return true;
}

bool TqelParam::readBasicParams(QList<QPair<QString, QString>> &rows)
{
    TAppPara *para = GetAppPara();
    if (!para)
        return false;
    // Three sources feed the map: the basic-parameter procedure called with operator id, m_sysCode
    // and the key id; help_<code> entries pointing privilege codes to help files; and
    // app_master_<appcode> entries.
    const QString sqls[] = {
        QStringLiteral("exec p_sys_getBasicParam ") + SqlId(m_opterID) + QLatin1Char(',') +
            SqlQuoted(m_sysCode) + QLatin1Char(',') + QString::number(para->GetKeyID()),
        QStringLiteral("select ") + SqlQuoted(QStringLiteral("help_")) +
            QStringLiteral("+  CONVERT(varchar,code) name,helpFile Value from v_sys_privilege "
                           "where helpFile != ''"),
        QStringLiteral("select distinct ") + SqlQuoted(QStringLiteral("app_master_")) +
            QStringLiteral("+  CONVERT(varchar,appcode) name,appcode Value from t_sys_app_master"),
    };
    // Rows with a blank name are dropped. A query failing partway returns false with only part of
    // the set in rows.
    rows.clear();
    TADOQuery query;
    for (const QString &sql : sqls) {
        if (!openSQL(sql, &query))
            return false;
        for (query.First(); !query.Eof(); query.Next()) {
            const QString name = fieldText(query, QStringLiteral("name"));
            if (!name.trimmed().isEmpty())
                rows.append({name, fieldText(query, QStringLiteral("Value"))});
        }
    }
    return true;
}

void TqelParam::putBasicParams(const QList<QPair<QString, QString>> &rows)
{
    TAppPara *para = GetAppPara();
    if (!para)
        return;
    TqelMap &map = para->m_ParamMap;
    // The previous login's rows go first, so that no privilege of the previous account
    // survives. Rows sit at the front and carry no object; an entry with an object under
    // the same key is the host's and stays.
    for (const QString &key : std::as_const(m_basicParamKeys)) {
        // getIndex() is read right after getPointer(key), and a negative index skips the delete,
        // so keys that are no longer present are ignored.
        if (map.getPointer(key) == nullptr && map.getIndex() >= 0)
            map.qelDelete(map.getIndex());
    }
    m_basicParamKeys.clear();
    for (const auto &[name, value] : rows) {
        // Each row is inserted without an object and its key remembered, so the next call removes
        // exactly these keys.
        map.Insert(name, value, nullptr, 0);
        m_basicParamKeys.append(name);
    }
}

// --- template store ---

bool TqelParam::LoadApp_detail()
{
    // Default rows (def 0, from t_sys_appDetail_Def) sort before application rows (def 1), each
    // group ordered by appCode.
    if (!openSQL(QStringLiteral("select id,code,appCode,name,content,orderno, def  from(   select "
                                "appDetailID id,'' code,'' appcode,'' name,content, 0 orderno, 0 "
                                "def  from t_sys_appDetail_Def  where state=0  union all  select "
                                "id,code,appCode,name,content,orderno,1 def   from "
                                "t_sys_app_detail  where state=0 ) a  Order By def,appCode"),
                 qry_app_detail))
        return false;
    m_appDetailDs->setADOQuery(qry_app_detail, true);
    m_appDetailDs->SetIndexName(QStringLiteral("id"));
    // Reloading forgets the current template row, so getAPPDetailValue answers its default until a
    // template is looked up again.
    m_appDetailRow = -1;
    return true;
}

QString TqelParam::getSqlAppDetailByID(const QString &sIDValue)
{
    const int row = m_appDetailDs->GetRowByValue(QStringLiteral("id"), sIDValue);
    if (row < 0)
        return QString();
    // m_appDetailRow moves only on a hit. getAPPDetailValue reads its fields from this row.
    m_appDetailRow = row;
    return m_appDetailDs->getValueByName(QStringLiteral("content"), QString(), row);
}

bool TqelParam::setSqlAppCode(const QString &code, const QString &sAppCode, bool)
{
    // The template id is appCode, an underscore, then code: app "reg" with code "01" looks up
    // "reg_01". The third argument is ignored, and parameters are always cleared.
    return setSqlAppCodeByID(sAppCode + QLatin1Char('_') + code, true);
}

bool TqelParam::setSqlAppCodeByID(const QString &ID, bool isClearParam)
{
    if (ID.isEmpty())
        return false;
    return loadInto(*m_resSql, ID, isClearParam, nullptr);
}

bool TqelParam::LoadTemplate(TResSql &res, const QString &ID, QString *error)
{
    // A TResSql other than the own one receives the same OnResBefore hook, so the standard
    // parameters reach it too.
    if (&res != m_resSql)
        res.OnResBefore = m_resSql->OnResBefore;
    if (!ID.isEmpty())
        return loadInto(res, ID, true, error);
    if (error)
        *error = QStringLiteral("未找到应用场合");
    return false;
}

bool TqelParam::loadInto(TResSql &res, const QString &ID, bool isClearParam, QString *error)
{
    if (TAppPara *para = GetAppPara())
        para->ShowLog(QStringLiteral("[AppCodeByID]:") + ID, 0);
    const QString content = getSqlAppDetailByID(ID);
    if (content.isEmpty()) {
        if (error)
            *error = QStringLiteral("未找到应用场合:") + ID;
        // The presenter receives the id behind a CR, which the log fallback in presentError strips
        // again.
        presentError(QStringLiteral("未找到应用场合"), QStringLiteral("\r") + ID);
        return false;
    }
    // setValue parses the template content. On false, GetErrmsg holds the parser's message.
    if (res.setValue(content, isClearParam, true))
        return true;
    if (error)
        *error = QStringLiteral("XML解析错误:") + res.GetErrmsg();
    presentError(QStringLiteral("XML解析错误"), res.GetErrmsg());
    return false;
}

void TqelParam::presentError(const QString &name, const QString &text)
{
    // A presenter receives two lines: the name with its text, then a fixed line with no name.
    const QList<QPair<QString, QString>> lines = {{name, text},
                                                  {QString(), QStringLiteral("请联系管理员")}};
    TSessionErrorPresenter presenter;
    {
        QMutexLocker lock(&g_presenterLock);
        presenter = g_presenter;
    }
    if (presenter) {
        presenter(lines);
        return;
    }
    QString line = name + QLatin1Char(':') + QString(text).remove(QLatin1Char('\r'));
    if (TAppPara *para = GetAppPara())
        para->ShowLog(line + QStringLiteral(" 请联系管理员"), ltSysError);
    else
        TLogThread::ShowLog(line, true, ltSysError);
}

QString TqelParam::getAPPDetailValue(const QString &sFieldName, const QString &def) const
{
    if (m_appDetailRow < 0)
        return def;
    const QString v = m_appDetailDs->getValueByName(sFieldName, QString(), m_appDetailRow);
    // An empty field also yields def.
    return v.isEmpty() ? def : v;
}

QString TqelParam::GetTitleByAppDetail(const QString &AppDetailid, const QString &sPrefix,
                                       int iType)
{
    auto titleOf = [](const QString &content, QString &title) {
        const QString lower = content.toLower();
        const int start = lower.indexOf(QLatin1String("<title>"));
        if (start < 0)
            return false;
        // Tags are searched in a lower-cased copy, but the title is cut from the original so its
        // case is kept; 7 is the length of "<title>".
        const int from = start + 7;
        const int end = lower.indexOf(QLatin1String("</title>"), from);
        if (end < 0)
            return false;
        title = content.mid(from, end - from);
        return true;
    };
    auto append = [](QString &result, const QString &title) {
        if (!result.isEmpty())
            result += QLatin1Char(';');
        result += title;
    };
    QString result;
    // iType 0 joins both titles with ';', 1 takes only the <prefix><id>_Title template, and 2 only
    // the template itself. Other values give an empty result.
    if (iType < 0 || iType > 2)
        return result;
    QString title;
    if (iType == 0 || iType == 2) {
        const QString content = getSqlAppDetailByID(AppDetailid);
        // With iType 0, a missing main template ends the lookup before the title template is
        // tried.
        if (content.isEmpty())
            return result;
        if (titleOf(content, title))
            append(result, title);
    }
    if (iType == 0 || iType == 1) {
        // Each lookup also moves m_appDetailRow, so getAPPDetailValue afterwards reads the last
        // template found.
        const QString content =
            getSqlAppDetailByID(sPrefix + AppDetailid + QStringLiteral("_Title"));
        if (titleOf(content, title))
            append(result, title);
    }
    return result;
}

// --- parameters ---

bool TqelParam::findBasicParamByKey(const QString &key)
{
    TAppPara *para = GetAppPara();
    if (!para)
        return false;
    const QString value = para->m_ParamMap.getValue(key);
    // getIndex tells a missing key from a present one, and an empty value also counts as not
    // found.
    if (para->m_ParamMap.getIndex() < 0 || value.isEmpty())
        return false;
    // The value is parsed as one record, with a comma appended to end it. next() loads that record
    // for getBasicParam.
    m_QelResolve.init(value + QLatin1Char(','), true);
    return m_QelResolve.next();
}

QString TqelParam::getBasicParam(const QString &fieldName, const QString &defaultV) const
{
    // Reads the record loaded by the last successful findBasicParamByKey. A failed find returns
    // before init, so the older record stays.
    return m_QelResolve.getValue(fieldName, defaultV);
}

QString TqelParam::getSysParam(const QString &KeyName, const QString &defaultV)
{
    if (!findBasicParamByKey(QStringLiteral("Param_") + KeyName))
        return defaultV;
    return getBasicParam(QStringLiteral("I"), defaultV);
}

int TqelParam::GetRiFelyFlag(qint64 iPrivilegeID)
{
    if (!findBasicParamByKey(QStringLiteral("pri_") + QString::number(iPrivilegeID)))
        return -1;
    // -1 means there is no pri_<id> entry. A non-numeric rf field gives 0.
    return getBasicParam(QStringLiteral("rf")).trimmed().toInt();
}

int TqelParam::GetFlowParam(const QString &code, int defaultV)
{
    const int row = m_FlowParamDs->GetRowByValue(QStringLiteral("code"), code);
    if (row < 0)
        return defaultV;
    // The matched row's name is kept in m_TempStr, even when the value does not parse.
    m_TempStr = m_FlowParamDs->getValueByName(QStringLiteral("name"), QString(), row);
    bool ok = false;
    const int v =
        m_FlowParamDs->getValueByName(QStringLiteral("value"), QString(), row).trimmed().toInt(&ok);
    // A value that is not an integer falls back to defaultV.
    return ok ? v : defaultV;
}

QString TqelParam::GetFlowParamMemo(const QString &code, const QString &sField,
                                    const QString &defaultV) const
{
    const int row = m_FlowParamDs->GetRowByValue(QStringLiteral("code"), code);
    if (row < 0)
        return defaultV;
    // A found row with an empty field returns empty, not defaultV.
    return m_FlowParamDs->getValueByName(sField, QString(), row);
}

QString TqelParam::GetPortParam(const QString &code, const QString &defaultV) const
{
    if (code.isEmpty())
        return defaultV;
    const int row = m_PortParamDs->GetRowByValue(QStringLiteral("code"), code);
    if (row < 0)
        return defaultV;
    const QString param = m_PortParamDs->getValueByName(QStringLiteral("param"), QString(), row);
    if (param.isEmpty())
        return defaultV;
    TQelResolve record;
    // The connector's param column is stored scrambled with the settings alphabet and holds one
    // record. The answer is that record's field under the fixed key.
    record.init(m_qelIni->Decode(param), true);
    if (!record.next())
        return defaultV;
    return record.getValue(QStringLiteral("类型"), defaultV);
}

QString TqelParam::localValue(const QString &section, const QString &key, const QString &def)
{
    // Reads through the process-wide instance rather than this one, so every caller reads the same
    // settings file.
    return GetQelParam()->qelIni()->readIni(section, key, def);
}

QString TqelParam::getLocalParam(const QString &KeyName, const QString &defaultV)
{
    return localValue(QStringLiteral("LocalParam"), KeyName, defaultV);
}

QString TqelParam::getLocalInhParam(const QString &KeyName, const QString &defaultV)
{
    return localValue(QStringLiteral("InhParam"), KeyName, defaultV);
}

QString TqelParam::getLocalCliParam(const QString &KeyName, const QString &defaultV)
{
    return localValue(QStringLiteral("CliParam"), KeyName, defaultV);
}

// --- other services ---

QPoint TqelParam::GetControlHintRange(const QString &sFromName)
{
    return m_ControlHintDs->GetDataRange(QStringLiteral("fromname"), sFromName);
}

QString TqelParam::GetControlHintValue(const QString &sKeyValue, const QString &sFieldName,
                                       const QPoint &Range) const
{
    // Rows are read from Range.x() - 1, so x counts from one and 0 means the form has no rows.
    if (sKeyValue.isEmpty() || Range.x() == 0)
        return QString();
    const QString key = sKeyValue.toLower();
    // Names are compared lower-cased on both sides, so the key's case does not matter.
    for (int row = Range.x() - 1; row < Range.y() - 1; ++row) {
        if (m_ControlHintDs->getValueByName(QStringLiteral("name"), QString(), row).toLower() ==
            key)
            return m_ControlHintDs->getValueByName(sFieldName, QString(), row);
    }
    return QString();
}

QString TqelParam::getPinyin(const QString &sValue, QString &sWB) const
{
    QString py;
    sWB.clear();
    // Characters with no row in the pinyin table are dropped from both outputs.
    for (const QChar c : sValue) {
        const int row = m_PinyinWBDs->GetRowByValue(QStringLiteral("hz"), QString(c));
        if (row < 0)
            continue;
        py += m_PinyinWBDs->getValueByName(QStringLiteral("py1"), QString(), row);
        sWB += m_PinyinWBDs->getValueByName(QStringLiteral("wb"), QString(), row);
    }
    sWB = sWB.toUpper();
    return py.toUpper();
}

QString TqelParam::getSrcDateTime(bool isDate, bool isLine)
{
    // Without a server round trip, the local clock plus the stored deviation stands in for server
    // time.
    QString result = DateTimeToStrEx(Now() + FDeviationDateTime, isDate);
    if (!isLine)
        return result;
    TADOQuery query;
    if (openSQL(QStringLiteral("select CONVERT(varchar(20),getdate(),120) datetime"), &query,
                DateTimeMemo) &&
        !query.IsEmpty()) {
        TDateTime t = Now();
        // If the server text does not parse, t keeps Now() and the deviation comes out near zero.
        TryStrToDateTime(fieldText(query, QStringLiteral("datetime")).trimmed(), t);
        result = DateTimeToStrEx(t, isDate);
        // The deviation is recomputed from scratch against a fresh Now(), without the bracketing
        // MeasuredDeviation applies.
        FDeviationDateTime = t - Now();
    }
    return result;
}

QString TqelParam::genListCode(const QString &sAppCode, bool isShow)
{
    if (sAppCode.isEmpty())
        return QString();
    QString sql = QStringLiteral("exec p_genListCode ") + SqlQuoted(sAppCode) + QLatin1Char(',') +
                  SqlQuoted(m_opterID);
    if (isShow)
        sql += QStringLiteral(",0");
    TADOQuery query;
    if (!openSQL(sql, &query) || query.IsEmpty())
        return QString();
    return fieldText(query, QStringLiteral("code"));
}

int TqelParam::AddSqlParamBySG(const IQelDictGrid &g, int iRow, const QString &sUpFlag)
{
    int added = 0;
    for (int i = 0; i < g.DictFieldCount(); ++i) {
        // Only fields whose upFlag attribute equals sUpFlag exactly become parameters. Each is
        // named after f_name, takes row iRow's value, and is counted in the return value.
        if (g.DictFieldAttr(i, QStringLiteral("upFlag")) != sUpFlag)
            continue;
        const QString name = g.DictFieldAttr(i, QStringLiteral("f_name"));
        m_resSql->AddParam(name, g.GetValue(name, QString(), iRow), 0);
        ++added;
    }
    return added;
}

int TqelParam::SendMessToMain(QObject *Sender, TQelfmMess &ReMess)
{
    // -1 when no host handler is installed. SendTCPMess and GetTCPMess treat any answer that is
    // not positive as failure.
    return OnSendFormMess ? OnSendFormMess(Sender, ReMess) : -1;
}

bool TqelParam::SendTCPMess(const QString &sKey, const QString &sValue, bool TigerSelf)
{
    TQelfmMess mess;
    mess.iMessType = qel::fmmess::kPushText;
    mess.iPrivilegeID = TigerSelf ? 1 : 0;
    // The text is framed as key:value plus a comma: key "bed" with value "12" pushes "bed:12,".
    mess.sValue = sKey + QLatin1Char(':') + sValue + QLatin1Char(',');
    return SendMessToMain(this, mess) > 0;
}

QString TqelParam::GetTCPMess(const QString &sKey, bool isClear)
{
    TQelfmMess mess;
    mess.iMessType = qel::fmmess::kPushedText;
    mess.iPrivilegeID = isClear ? 1 : 0;
    mess.sValue = sKey;
    // The host fills sOut when it handles the message; any other answer returns an empty string.
    return SendMessToMain(this, mess) > 0 ? mess.sOut : QString();
}
