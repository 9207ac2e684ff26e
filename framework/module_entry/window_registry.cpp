#include "framework/module_entry/window_registry.h"

#include "core/session/app_para.h"
#include "core/transport/log_thread.h"
#include "framework/module_entry/module_entry.h"
#include "framework/qel_form.h"

#include <QAction>
#include <QHash>

namespace qel::module
{
namespace
{
QHash<QString, TFormMaker> &makers(TFormUse use)
{
    // Function statics: makers register from static initialisers of other files.
    static QHash<QString, TFormMaker> windows;
    static QHash<QString, TFormMaker> lent;
    return use == TFormUse::Window ? windows : lent;
}

void logLine(const QString &text)
{
    if (TAppPara *para = AppPara() ? AppPara() : GetAppPara())
        para->ShowLog(text, ltSysError);
    else
        TLogThread::ShowLog(text, true, ltSysError);
}

const char *const kDialogLoggedProperty = "qelDialogMissingLogged";
} // namespace

bool AddForm(TFormUse use, const QString &className, TFormMaker maker)
{
    QHash<QString, TFormMaker> &map = makers(use);
    if (!maker || map.contains(className)) {
        // Two classes under one name would open whichever registered last.
        qWarning("window class %s registered twice or without a maker; refused",
                 qPrintable(className));
        return false;
    }
    map.insert(className, std::move(maker));
    return true;
}

void SetForm(TFormUse use, const QString &className, TFormMaker maker)
{
    if (maker)
        makers(use).insert(className, std::move(maker));
    else
        makers(use).remove(className);
}

bool HasForm(TFormUse use, const QString &className)
{
    return makers(use).contains(className);
}

TFormMaker FormMaker(TFormUse use, const QString &className)
{
    return makers(use).value(className);
}

TQelForm *MakeForm(TFormUse use, const QString &className, QWidget *owner, qint64 id)
{
    const QHash<QString, TFormMaker> &map = makers(use);
    const auto it = map.constFind(className);
    return it == map.cend() ? nullptr : (*it)(owner, id);
}

void SetWindow(const QString &className, std::function<TQelForm *()> maker)
{
    if (!maker)
        return SetForm(TFormUse::Window, className, {});
    SetForm(TFormUse::Window, className,
            [maker = std::move(maker)](QWidget *, qint64) { return maker(); });
}

void SetWindowForId(const QString &className, std::function<TQelForm *(qint64 id)> maker)
{
    if (!maker)
        return SetForm(TFormUse::Window, className, {});
    SetForm(TFormUse::Window, className,
            [maker = std::move(maker)](QWidget *, qint64 id) { return maker(id); });
}

void SetLentDialog(const QString &className, std::function<TQelForm *(QWidget *owner)> maker)
{
    if (!maker)
        return SetForm(TFormUse::Lent, className, {});
    SetForm(TFormUse::Lent, className,
            [maker = std::move(maker)](QWidget *owner, qint64) { return maker(owner); });
}

bool IsWindow(const QString &className)
{
    return HasForm(TFormUse::Window, className);
}

TQelForm *MakeWindow(const QString &className)
{
    return MakeForm(TFormUse::Window, className);
}

bool IsLentDialog(const QString &className)
{
    return HasForm(TFormUse::Lent, className);
}

TQelForm *MakeLentDialog(const QString &className, QWidget *owner)
{
    if (!IsLentDialog(className)) {
        logLine(QStringLiteral("模块没有对话框【") + className + QStringLiteral("】"));
        return nullptr;
    }
    return MakeForm(TFormUse::Lent, className, owner);
}

bool RequireLentDialog(QAction *action, const QString &className)
{
    if (IsLentDialog(className))
        return true;
    if (!action)
        return false;
    action->setEnabled(false);
    if (!action->property(kDialogLoggedProperty).toBool()) {
        action->setProperty(kDialogLoggedProperty, true);
        logLine(QStringLiteral("【") + action->text() +
                QStringLiteral("】不可用：模块没有对话框【") + className + QStringLiteral("】"));
    }
    return false;
}

bool TWindowRow::Matches(qint64 iPrivilegeID) const
{
    const qint64 asked = match == TIdMatch::Low32 ? qint64(quint32(iPrivilegeID)) : iPrivilegeID;
    for (qint64 id : ids)
        if (id != 0 && id == asked)
            return true;
    return false;
}

const TWindowRow *FindRow(TWindowRows rows, qint64 iPrivilegeID)
{
    for (const TWindowRow &row : rows)
        if (row.Matches(iPrivilegeID))
            return &row;
    return nullptr;
}

TQelForm *OpenRow(const TWindowRow &row, const QString &sValue, bool &isFind, qint64 iPrivilegeID)
{
    isFind = false;
    const qint64 id = row.match == TIdMatch::Low32 ? qint64(quint32(iPrivilegeID)) : iPrivilegeID;
    const TFormMaker maker = FormMaker(TFormUse::Window, row.ClassName());
    if (!maker)
        return nullptr; // not built yet: the next module may know the id
    TQelForm *form = maker(nullptr, id);
    if (row.kind == TOpenKind::Modal)
        return ShowDialog(form, sValue, id, isFind, row.find == TFindRule::Always);
    form = InitForm(form, sValue, id, isFind);
    if (row.find == TFindRule::Always)
        isFind = true;
    else if (row.find == TFindRule::Never)
        isFind = false;
    return form;
}

TQelForm *FindForm(TWindowRows rows, const QString &sValue, bool &isFind, qint64 iPrivilegeID)
{
    isFind = false;
    const TWindowRow *row = FindRow(rows, iPrivilegeID);
    return row ? OpenRow(*row, sValue, isFind, iPrivilegeID) : nullptr;
}

} // namespace qel::module
