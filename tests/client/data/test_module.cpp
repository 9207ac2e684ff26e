// A module library for the host's tests. QEL_TEST_MODULE_KIND: 1 a good module, 2 one of
// interface version 29, 3 one whose window throws, 4 a second module sharing an id with 1.
#include "framework/module_api.h"
#include "framework/qel_form.h"

#include <stdexcept>

namespace
{
int g_enterCount = 0;
int g_leaveCount = 0;

[[maybe_unused]] TQelForm *makeForm(qint64 id, const QString &title)
{
    auto *form = new TQelForm(nullptr, id);
    form->setObjectName(QStringLiteral("fTest_%1").arg(id));
    form->setWindowTitle(title);
    return form;
}
} // namespace

extern "C" {
__attribute__((visibility("default"))) int GetDLLVersions(int)
{
    return QEL_TEST_MODULE_KIND == 2 ? 29 : kQelModuleInterfaceVersion;
}

__attribute__((visibility("default"))) bool DLLEnter(QObject *, TAppPara *para)
{
    ++g_enterCount;
    return para != nullptr;
}

__attribute__((visibility("default"))) int QelTestEnterCount()
{
    return g_enterCount;
}

__attribute__((visibility("default"))) TQelForm *DLLForm(const QString &sValue, int, bool &isFind,
                                                         qint64 id)
{
    isFind = false;
#if QEL_TEST_MODULE_KIND == 1
    if (id == 80990101)
        return makeForm(id, sValue.isEmpty() ? QStringLiteral("测试窗口甲") : sValue);
    if (id == 80990102)
        return makeForm(id, QStringLiteral("甲模块"));
    if (id == 80310000)
        return makeForm(id, QStringLiteral("快捷窗口"));
    if (id == 80990103) {
        isFind = true; // known, refused to open
        return nullptr;
    }
#elif QEL_TEST_MODULE_KIND == 2
    if (id == 80990104)
        return makeForm(id, QStringLiteral("旧模块"));
#elif QEL_TEST_MODULE_KIND == 3
    if (id == 80990105)
        throw std::runtime_error("测试模块出错");
#elif QEL_TEST_MODULE_KIND == 4
    if (id == 80990102)
        return makeForm(id, QStringLiteral("乙模块"));
    if (id == 80990106)
        return makeForm(id, QStringLiteral("乙窗口"));
    if (id == 80990103)
        return makeForm(id, QStringLiteral("乙也知道"));
#endif
    (void)sValue;
    return nullptr;
}

__attribute__((visibility("default"))) bool DLLLeave()
{
    ++g_leaveCount;
    return true;
}

__attribute__((visibility("default"))) int QelTestLeaveCount()
{
    return g_leaveCount;
}
}
