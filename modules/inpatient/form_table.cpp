#include "modules/inpatient/form_table.h"

#include "core/session/app_para.h"
#include "core/transport/log_thread.h"
#include "framework/module_entry/module_entry.h"
#include "framework/qel_form.h"

#include <QAction>
#include <QHash>

namespace qel::inpatient
{
namespace
{
QHash<QString, TFormCreator> &windowCreators()
{
    static QHash<QString, TFormCreator> map;
    return map;
}

QHash<QString, TDialogCreator> &dialogCreators()
{
    static QHash<QString, TDialogCreator> map;
    return map;
}

struct TInpatientWindow {
    qint64 id;
    const char *className;
    const char *caption;
};

// Registration (6), orders and workstations (7), billing (8).
const TInpatientWindow kWindows[] = {
    {80401000, "TfInOutHospitalView", "入出管理"},
    {80401017, "TfInHospital", "住院登记"},
    {80402000, "TfPrescriptionManagement", "住院处方"},
    {80403000, "TfDispensaryHospitalView", "住院配药"},
    {80404000, "TfOutHospitalBalance", "住院结账"},
    {80405000, "TfWardView", "病区管理"},
    {80406000, "TfBedView", "床位管理"},
    {80407000, "TfBedLevelView", "床位等级"},
    {80408000, "TfDepositVeiw", "押金管理"},
    {80409000, "TfmAutoFee", "自动扣费"},
    {80410000, "TfPricingmanagement", "住院计费"},
    {80411000, "TfReturnFee", "住院退费"},
    {80413000, "TfPrintAdvice", "医嘱单打印"},
    {80422000, "TfIhpArrearage", "住院欠款"},
    {80601000, "TfIhpDocView", "住院医生工作站"},
    {80602000, "TfNurseView", "护士工作站"},
    {80603000, "TfIhpTacticsView", "医嘱计划策略"},
    {80604000, "TfPrintAdvice", "医嘱单打印"},
    {80605000, "TfIhpDiagnosisView", "病人诊断信息"},
};

const TInpatientWindow *windowFor(qint64 id)
{
    for (const TInpatientWindow &w : kWindows)
        if (w.id == id)
            return &w;
    return nullptr;
}

void logLine(const QString &text)
{
    if (TAppPara *para = GetAppPara())
        para->ShowLog(text, ltSysError);
    else
        TLogThread::ShowLog(text, true, ltSysError);
}

const char *const kDialogLoggedProperty = "qelDialogMissingLogged";
} // namespace

void RegisterWindow(const QString &className, TFormCreator creator)
{
    if (creator)
        windowCreators().insert(className, std::move(creator));
    else
        windowCreators().remove(className);
}

bool IsWindowRegistered(const QString &className)
{
    return windowCreators().contains(className);
}

QString WindowClassFor(qint64 iPrivilegeID)
{
    const TInpatientWindow *w = windowFor(iPrivilegeID);
    return w ? QString::fromLatin1(w->className) : QString();
}

QString WindowCaptionFor(qint64 iPrivilegeID)
{
    const TInpatientWindow *w = windowFor(iPrivilegeID);
    return w ? QString::fromUtf8(w->caption) : QString();
}

TQelForm *FindForm(const QString &sValue, int, bool &isFind, qint64 iPrivilegeID)
{
    isFind = false;
    const TInpatientWindow *w = windowFor(iPrivilegeID);
    if (!w)
        return nullptr;
    const auto it = windowCreators().constFind(QString::fromLatin1(w->className));
    if (it == windowCreators().constEnd())
        return nullptr; // not built yet: the next module may know the id
    return module::InitForm((*it)(), sValue, iPrivilegeID, isFind);
}

void RegisterDialog(const QString &className, TDialogCreator creator)
{
    if (creator)
        dialogCreators().insert(className, std::move(creator));
    else
        dialogCreators().remove(className);
}

bool IsDialogRegistered(const QString &className)
{
    return dialogCreators().contains(className);
}

TQelForm *CreateDialog(const QString &className, QWidget *owner)
{
    const auto it = dialogCreators().constFind(className);
    if (it == dialogCreators().constEnd()) {
        logLine(QStringLiteral("住院模块没有对话框【") + className + QStringLiteral("】"));
        return nullptr;
    }
    return (*it)(owner);
}

bool RequireDialog(QAction *action, const QString &className)
{
    if (IsDialogRegistered(className))
        return true;
    if (!action)
        return false;
    action->setEnabled(false);
    if (!action->property(kDialogLoggedProperty).toBool()) {
        action->setProperty(kDialogLoggedProperty, true);
        logLine(QStringLiteral("【") + action->text() +
                QStringLiteral("】不可用：住院模块没有对话框【") + className +
                QStringLiteral("】"));
    }
    return false;
}

IIhpDialogFields *DialogFields(TQelForm *dialog)
{
    return dynamic_cast<IIhpDialogFields *>(dialog);
}

} // namespace qel::inpatient
