#include "client/main_menu.h"

#include "client/menu_item.h"
#include "controls/skin/page_control.h"
#include "core/session/app_para.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "framework/qel_form.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <exception>

namespace
{
const QString kMenuSql = QStringLiteral(
    "SELECT code, name, pcode, moduleid, memo, type, rifelyflag , groupNo FROM "
    "v_sys_privilege  Order By pcode,orderno, groupNo ,code");

const QString kUseTimesSql = QStringLiteral(
    "if exists (select 1 from  T_Sys_Privilege_UseTimes  where  userID = $userID$ and "
    "PrivilegeID = $PrivilegeID$) begin update T_Sys_Privilege_UseTimes set Times = Times "
    "+$iTimes$,lastDate= '$Now$' where  userID = $userID$ and PrivilegeID = $PrivilegeID$ end "
    "else begin insert into T_Sys_Privilege_UseTimes(userID,PrivilegeID,lastDate,Times) "
    "values($userID$ , $PrivilegeID$ , '$Now$',$iTimes$ ) end ");

qint64 toId(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// A privilege code as the menu keeps it: parsed as a 32-bit integer.
qint64 toCode(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

bool isReportRow(const QString &flag)
{
    const QString f = flag.trimmed();
    return f == QLatin1String("1") || f == QLatin1String("2");
}

// Restores the cursor on every way out, exceptions included.
struct TBusyCursor {
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor()
    {
        if (TDM *dm = GetDM())
            dm->ShowHint(QString(), 0, 0);
        QGuiApplication::restoreOverrideCursor();
    }
};
} // namespace

TQelMainMenu::TQelMainMenu(QObject *AOwner) : QObject(AOwner) {}

TQelMainMenu::~TQelMainMenu()
{
    clearMenuList();
    for (TQelDllForm *dll : m_DllList)
        delete dll;
    m_DllList.clear();
    if (m_qryMenu && !m_qryMenu->parent())
        delete m_qryMenu;
    if (GetQelParam()->onAddFormTab && m_installedTab)
        GetQelParam()->onAddFormTab = nullptr;
}

QStringList TQelMainMenu::ConfiguredModules(TqelINI *ini)
{
    const QStringList defaults = {QStringLiteral("QelStartup.dll"), QStringLiteral("QelInpatient.dll"),
                                  QStringLiteral("QelMaster.dll"), QStringLiteral("QelKnowledge.dll"),
                                  QStringLiteral("QelEquipment.dll")};
    if (!ini)
        return defaults;
    const QString text = ini->readIni(QStringLiteral("Modules"), QStringLiteral("Names"), QString());
    QStringList names;
    for (const QString &n : text.split(QLatin1Char(',')))
        if (!n.trimmed().isEmpty())
            names << n.trimmed();
    return names.isEmpty() ? defaults : names;
}

// ---- modules ----

bool TQelMainMenu::AddModule(const QString &sFileName)
{
    const QString path = ModuleLibraryPath(sFileName);
    for (TQelDllForm *dll : m_DllList)
        if (dll->m_sFileName == path)
            return false;
    auto *dll = new TQelDllForm();
    if (!dll->openFormDLL(path)) {
        delete dll;
        return false;
    }
    m_DllList.push_back(dll);
    return true;
}

void TQelMainMenu::LoadModules()
{
    for (TQelDllForm *dll : m_DllList)
        delete dll;
    m_DllList.clear();
    const QStringList names =
        ModuleNames.isEmpty() ? ConfiguredModules(GetQelParam()->qelIni()) : ModuleNames;
    for (const QString &name : names)
        AddModule(name);
    m_installedTab = true;
    GetQelParam()->onAddFormTab = [this](qint64 iTag, QObject *frm) {
        return AddFormTab(frm, iTag);
    };
}

// ---- menu ----

QString TQelMainMenu::field(const QString &name) const
{
    TField *f = m_qryMenu ? m_qryMenu->FindField(name) : nullptr;
    return f ? f->AsString() : QString();
}

bool TQelMainMenu::HasPrivilege(const QString &code) const
{
    return GetQelParam()->getPrivilege(toCode(code)) == 1;
}

bool TQelMainMenu::initMenuList(QWidget *fMain, TMenuItem *MainMenu1, TDePageControl *pc)
{
    m_fMain = fMain;
    m_rootMu = MainMenu1;
    m_PC = pc;
    if (pc && !pc->OnChange)
        pc->OnChange = [this](QObject *sender) { PCChange(sender); };
    LoadModules();
    clearMenuList();
    if (!m_qryMenu)
        m_qryMenu = new TADOQuery(fMain);
    TAppPara *para = GetAppPara();
    TkivTCPClient *client = para ? para->ATCPClient.data() : nullptr;
    if (!client || !client->OpenSQL ||
        !client->OpenSQL(kMenuSql, m_qryMenu, QStringLiteral("菜单权限"), false) ||
        m_qryMenu->IsEmpty())
        return false;
    m_IsMuRightToLeft = MainMenu1 && MainMenu1->RightToLeft;
    for (m_qryMenu->First(); !m_qryMenu->Eof(); m_qryMenu->Next()) {
        if (isReportRow(field(QStringLiteral("rifelyflag"))) ||
            !HasPrivilege(field(QStringLiteral("code"))))
            continue;
        if (TMenuItem *parent = getMU(toCode(field(QStringLiteral("pcode")))))
            AddMenuItem(parent, nullptr);
    }
    return true;
}

TMenuItem *TQelMainMenu::getMU(qint64 iTab) const
{
    if (iTab == 0)
        return m_rootMu;
    if (m_nSysSet && m_nSysSet->Tag == iTab)
        return m_nSysSet;
    for (TMenuItem *item : m_menuList)
        if (item->Tag == iTab)
            return item;
    return nullptr;
}

void TQelMainMenu::AddMenuItem(TMenuItem *parent, QObject *owner)
{
    if (!parent)
        return;
    const bool forMain = !owner || owner == m_fMain.data();
    const int type = field(QStringLiteral("type")).trimmed().toInt();
    if (type == 2 && forMain)
        return;
    const qint64 code = toCode(field(QStringLiteral("code")));
    if (m_nSysSet && code == m_nSysSet->Tag) {
        m_nSysSet->Caption = field(QStringLiteral("name"));
        return;
    }
    if (!HasPrivilege(field(QStringLiteral("code"))))
        return;
    auto *item = new TMenuItem(forMain ? nullptr : owner, field(QStringLiteral("name")), code);
    item->HelpContext = field(QStringLiteral("groupNo")).trimmed().toInt();
    if (type > 0)
        item->OnClick = [this](QObject *sender) { myMuClick(sender); };
    if (parent->Count() > 0) {
        parent->OnClick = nullptr;
        TMenuItem *last = parent->Items(parent->Count() - 1);
        if (last->HelpContext != item->HelpContext && !last->IsLine()) {
            auto *line = new TMenuItem(forMain ? nullptr : owner, QStringLiteral("-"));
            line->HelpContext = item->HelpContext;
            parent->Add(line);
            if (forMain)
                m_menuList << line;
        }
    }
    if (m_IsMuRightToLeft && parent == m_rootMu)
        parent->Insert(0, item);
    else
        parent->Add(item);
    if (forMain)
        m_menuList << item;
}

void TQelMainMenu::SetReportMu(TMenuItem *Menu)
{
    if (!Menu)
        return;
    if (m_qryMenu && m_qryMenu->Active()) {
        for (m_qryMenu->First(); !m_qryMenu->Eof(); m_qryMenu->Next()) {
            if (!isReportRow(field(QStringLiteral("rifelyflag"))) ||
                !HasPrivilege(field(QStringLiteral("code"))))
                continue;
            const qint64 pcode = toCode(field(QStringLiteral("pcode")));
            AddMenuItem(pcode == 1 ? Menu : getMU(pcode), nullptr);
        }
    }
    FlattenMenu(Menu, kReportFlattenLimit);
    if (Menu->Count() == 0)
        Menu->Visible = false;
}

int TQelMainMenu::CountMenuItems(const TMenuItem *item)
{
    if (!item)
        return 0;
    int n = 0;
    for (int i = 0; i < item->Count(); ++i)
        n += 1 + CountMenuItems(item->Items(i));
    return n;
}

void TQelMainMenu::forgetItem(TMenuItem *item)
{
    m_menuList.removeOne(item);
    delete item;
}

void TQelMainMenu::FlattenMenu(TMenuItem *menu, int limit)
{
    if (!menu)
        return;
    const int count = CountMenuItems(menu);
    for (int i = 0; i < menu->Count(); ++i) {
        TMenuItem *item = menu->Items(i);
        if (item->Count() == 0 && !item->OnClick)
            item->Visible = false;
    }
    if (count >= limit || count == 0)
        return;
    for (int i = menu->Count() - 1; i >= 0; --i) {
        TMenuItem *item = menu->Items(i);
        const int sub = CountMenuItems(item);
        if (sub >= 1 && sub <= limit - 1) {
            FlattenMenu(item, limit);
            int at = i + 1;
            while (item->Count() > 0)
                menu->Insert(at++, item->Items(0));
            if (i == 0 || !menu->Items(i - 1)->IsLine()) {
                item->Caption = QStringLiteral("-");
                item->OnClick = nullptr;
                item->Visible = true;
            } else {
                menu->Remove(item);
                forgetItem(item);
            }
        } else if (item->Count() == 0 && !item->OnClick && !item->IsLine()) {
            menu->Remove(item);
            forgetItem(item);
        }
    }
}

void TQelMainMenu::LoadMenu(TMenuItem *Menu, const QString &Pcode, QObject *AOwner)
{
    if (!Menu || !m_qryMenu || !m_qryMenu->Active())
        return;
    for (m_qryMenu->First(); !m_qryMenu->Eof(); m_qryMenu->Next())
        if (field(QStringLiteral("pcode")).trimmed() == Pcode.trimmed() &&
            HasPrivilege(field(QStringLiteral("code"))))
            AddMenuItem(Menu, AOwner ? AOwner : Menu);
}

QString TQelMainMenu::GetPrivilegeInfo(qint64 iTag, const QString &AField)
{
    if (!m_qryMenu || !m_qryMenu->Active())
        return QString();
    for (m_qryMenu->First(); !m_qryMenu->Eof(); m_qryMenu->Next())
        if (toId(field(QStringLiteral("code"))) == iTag)
            return field(AField);
    return QString();
}

void TQelMainMenu::clearMenuList()
{
    const QList<TMenuItem *> items = m_menuList;
    m_menuList.clear();
    qDeleteAll(items);
}

// ---- tabs ----

int TQelMainMenu::FindFormTab(qint64 iTag)
{
    if (!m_PC)
        return -1;
    const QString tag = QString::number(iTag);
    for (int i = 0; i < m_PC->PageCount(); ++i) {
        TQelTabSheet *sheet = m_PC->Pages(i);
        if (sheet && sheet->QelTag == tag) {
            m_PC->setActivePage(sheet);
            return i;
        }
    }
    return -1;
}

int TQelMainMenu::GetFormTab(qint64 iTag, const QString &sValue, bool isCreate)
{
    const int index = FindFormTab(iTag);
    if (index >= 0 || !isCreate)
        return index;
    if (TQelForm *form = GetQelForm(iTag, sValue)) {
        AddFormTab(form, iTag);
        return FindFormTab(iTag);
    }
    return -1;
}

TQelForm *TQelMainMenu::GetQelForm(qint64 iTag, const QString &sValue)
{
    if (GetQelParam()->getPrivilege(iTag) != 1)
        return nullptr;
    TBusyCursor busy;
    for (TQelDllForm *dll : m_DllList) {
        bool found = false;
        if (TQelForm *form = dll->getForm(iTag, sValue, 0, found))
            return form;
        if (found)
            return nullptr;
    }
    return nullptr;
}

int TQelMainMenu::AddFormTab(QObject *frm, qint64 iTag)
{
    auto *form = qobject_cast<QWidget *>(frm);
    if (iTag > 0) {
        const int index = FindFormTab(iTag);
        if (index >= 0) {
            delete frm;
            return index;
        }
    }
    if (!m_PC || !form) {
        delete frm;
        return -2;
    }
    TDeTabSheet *sheet = nullptr;
    try {
        sheet = m_PC->AddForm(form);
    } catch (const EPageLimit &e) {
        if (TDM *dm = GetDM())
            dm->ShowHint(e.Message(), 0, 1500);
        return -1;
    } catch (const std::exception &e) {
        if (TDM *dm = GetDM())
            dm->ShowHint(QString::fromUtf8(e.what()), 0, 1500);
        return -1;
    }
    if (!sheet)
        return -2;
    if (auto *qelForm = qobject_cast<TQelForm *>(form))
        qelForm->SetTabSheet(sheet, static_cast<int>(iTag));
    else
        sheet->QelTag = QString::number(iTag);
    form->update();
    CountUse(iTag);
    m_PC->setActivePage(sheet);
    return -1;
}

void TQelMainMenu::myMuClick(QObject *Sender)
{
    auto *item = dynamic_cast<TMenuItem *>(Sender);
    if (!item)
        return;
    // A module's exception must not unwind through the menu's event dispatch.
    try {
        GetFormTab(item->Tag, item->Caption, true);
    } catch (const std::exception &e) {
        if (TDM *dm = GetDM())
            dm->ShowHint(QString::fromUtf8(e.what()), 1, 1500);
    } catch (...) {
        if (TDM *dm = GetDM())
            dm->ShowHint(QStringLiteral("打开窗口出错"), 1, 1500);
    }
}

void TQelMainMenu::PCChange(QObject *)
{
    if (!m_PC)
        return;
    if (TQelTabSheet *page = m_PC->ActivePage())
        if (QWidget *form = page->QelForm())
            form->resize(page->size());
}

// ---- use counts ----

void TQelMainMenu::CountUse(qint64 id)
{
    if (id <= 9)
        return;
    m_opterID = GetQelParam()->m_opterID;
    const QString key = QString::number(id);
    QString last;
    const auto count = reinterpret_cast<qintptr>(M_PriTimesMap.getItem(key, last));
    M_PriTimesMap.setValue(key,
                           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                           reinterpret_cast<void *>(count + 1));
}

bool TQelMainMenu::UpdatePrivilegeTimes()
{
    if (M_PriTimesMap.getCount() == 0)
        return true;
    TAppPara *para = GetAppPara();
    TkivTCPClient *client = para ? para->ATCPClient.data() : nullptr;
    if (!client || !client->TransSQL)
        return false;
    TStringList sqls;
    const QString user = QString::number(toId(m_opterID));
    for (int i = 0; i < M_PriTimesMap.getCount(); ++i) {
        QString last;
        const auto count = reinterpret_cast<qintptr>(M_PriTimesMap.getItem(i, last));
        QString sql = kUseTimesSql;
        sql.replace(QStringLiteral("$userID$"), user, Qt::CaseInsensitive);
        sql.replace(QStringLiteral("$Now$"), last, Qt::CaseInsensitive);
        sql.replace(QStringLiteral("$PrivilegeID$"),
                    QString::number(toId(M_PriTimesMap.getKeyName(i))), Qt::CaseInsensitive);
        sql.replace(QStringLiteral("$iTimes$"), QString::number(count), Qt::CaseInsensitive);
        sqls.Add(sql);
    }
    if (!client->TransSQL(sqls, QStringLiteral("更新排行")))
        return false;
    M_PriTimesMap.Clear();
    return true;
}
