#pragma once
// TQelMainMenu: binds the configured module libraries, builds the main menu and the
// report menu from the user's privilege rows (v_sys_privilege), opens a privilege's window
// as a tab of the main page control (asking the modules in load order), counts every
// opening and writes the counts to the server (UpdatePrivilegeTimes). Created once after
// the login, owned by the main window. Main thread only.

#include "client/dll_form.h"
#include "core/text/qel_map.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <vector>

class TADOQuery;
class TDePageControl;
class TMenuItem;
class TQelForm;
class TqelINI;

class TQelMainMenu : public QObject
{
public:
    static constexpr int kReportFlattenLimit = 15;

    explicit TQelMainMenu(QObject *AOwner = nullptr);
    ~TQelMainMenu() override;

    QList<TMenuItem *> m_menuList; // owned
    std::vector<TQelDllForm *> m_DllList; // owned, in load order
    QPointer<QWidget> m_fMain;
    TADOQuery *m_qryMenu = nullptr; // owned by the main window
    TMenuItem *m_rootMu = nullptr;
    QPointer<TDePageControl> m_PC;
    TqelMap M_PriTimesMap;
    QString m_opterID;
    bool m_IsMuRightToLeft = false;
    TMenuItem *m_nSysSet = nullptr;

    // Module file names in load order; empty: initMenuList reads ConfiguredModules.
    QStringList ModuleNames;
    // [Modules] "Names" of the settings file (comma separated), else the five defaults.
    static QStringList ConfiguredModules(TqelINI *ini);

    bool initMenuList(QWidget *fMain, TMenuItem *MainMenu1, TDePageControl *pc);
    void SetReportMu(TMenuItem *Menu);
    void LoadMenu(TMenuItem *Menu, const QString &Pcode, QObject *AOwner);
    QString GetPrivilegeInfo(qint64 iTag, const QString &AField);
    TMenuItem *getMU(qint64 iTab) const;
    int GetFormTab(qint64 iTag, const QString &sValue, bool isCreate);
    TQelForm *GetQelForm(qint64 iTag, const QString &sValue);
    int AddFormTab(QObject *frm, qint64 iTag);
    void myMuClick(QObject *Sender);
    void PCChange(QObject *Sender);
    bool UpdatePrivilegeTimes();
    void clearMenuList();

    void LoadModules();
    bool AddModule(const QString &sFileName);
    int FindFormTab(qint64 iTag);
    void CountUse(qint64 id);
    static int CountMenuItems(const TMenuItem *item);
    void FlattenMenu(TMenuItem *menu, int limit);

private:
    bool HasPrivilege(const QString &code) const;
    void AddMenuItem(TMenuItem *parent, QObject *owner);
    void forgetItem(TMenuItem *item);
    QString field(const QString &name) const;
    bool m_installedTab = false;
};
