#include "client/dll_form.h"

#include "core/session/app_para.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/widgets/message_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <dlfcn.h>
#include <exception>

namespace
{
void infoLog(const QString &text)
{
    if (TAppPara *para = GetAppPara())
        para->ShowLog(text, 0);
}
} // namespace

QString ModuleLibraryPath(const QString &configuredName)
{
    // Plain names only: "X.dll" or "libX.so", X of letters, digits and "_", "-", "+", ".".
    static const QRegularExpression dll(QStringLiteral("^([A-Za-z0-9_+-][A-Za-z0-9_.+-]*)\\.dll$"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression so(QStringLiteral("^lib[A-Za-z0-9_+-][A-Za-z0-9_.+-]*\\.so$"));
    const QString name = configuredName.trimmed();
    QString file;
    if (const QRegularExpressionMatch m = dll.match(name); m.hasMatch())
        file = QStringLiteral("lib") + m.captured(1) + QStringLiteral(".so");
    else if (so.match(name).hasMatch())
        file = name;
    if (file.isEmpty() || file.contains(QStringLiteral("..")))
        return QString();
    // No link in the program folder leads a module name elsewhere.
    return qel::path::ConfinedPath(qel::path::ProgramDir(), file);
}

void *LoadModuleLibrary(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        infoLog(path + QStringLiteral(" 文件不存在"));
        return nullptr;
    }
    void *handle = nullptr;
    try {
        handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    } catch (const std::exception &e) {
        QelMessageBox(path + QStringLiteral("加载出错\r") + QString::fromUtf8(e.what()),
                      QStringLiteral("提示"), 64);
        return nullptr;
    }
    if (!handle) {
        const char *why = dlerror();
        infoLog(path + QStringLiteral(" 没加载成功") +
                (why ? QStringLiteral(": ") + QString::fromLocal8Bit(why) : QString()));
        return nullptr;
    }
    // The library is never closed: a refused one may already have registered objects.
    auto version = reinterpret_cast<TGetDLLVersionsFn>(dlsym(handle, kQelModuleSymVersions));
    if (!version)
        return nullptr;
    if (version(0) != kQelModuleInterfaceVersion) {
        infoLog(QStringLiteral("【DLL版本不一至,无法加载】") + path);
        return nullptr;
    }
    if (auto enter = reinterpret_cast<TDLLEnterFn>(dlsym(handle, kQelModuleSymEnter)))
        enter(QCoreApplication::instance(), GetAppPara());
    return handle;
}

TQelDllForm::TQelDllForm(QObject *AOwner) : QObject(AOwner) {}

TQelDllForm::~TQelDllForm()
{
    // The binding ends with the module's leave step (the library itself stays loaded); the
    // host's objects it borrowed are still alive here.
    if (m_handle && dlsym(m_handle, kQelModuleSymEnter)) {
        if (auto leave = reinterpret_cast<TDLLLeaveFn>(dlsym(m_handle, kQelModuleSymLeave))) {
            try {
                leave();
            } catch (const std::exception &e) {
                infoLog(m_sFileName + QStringLiteral(" DLLLeave出错: ") + QString::fromUtf8(e.what()));
            } catch (...) {
                infoLog(m_sFileName + QStringLiteral(" DLLLeave出错"));
            }
        }
    }
}

bool TQelDllForm::openFormDLL(const QString &sFileName)
{
    m_sFileName = sFileName;
    m_handle = LoadModuleLibrary(sFileName);
    if (!m_handle)
        return false;
    onDLLForm = reinterpret_cast<TDLLFormFn>(dlsym(m_handle, kQelModuleSymForm));
    return onDLLForm != nullptr;
}

TQelForm *TQelDllForm::getForm(qint64 iTab, const QString &sValue, int iType, bool &isFind)
{
    if (!onDLLForm)
        return nullptr;
    return onDLLForm(sValue, iType, isFind, iTab);
}
