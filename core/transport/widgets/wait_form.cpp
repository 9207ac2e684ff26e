#include "core/transport/widgets/wait_form.h"

#include "platform/vcl/safe_path.h"

TfWaitForm::TfWaitForm(const QString &programDir, QWidget *parent)
    : TWaitPictureWindow(parent), m_programDir(programDir)
{
}

void TfWaitForm::ShowWait(const QString &text)
{
    if (!m_pictureTried) {
        m_pictureTried = true;
        const QString dir = m_programDir.isEmpty() ? qel::path::ProgramDir() : m_programDir;
        setPicture(qel::path::ResolveUnder(dir, QStringLiteral("Images\\Waiting.gif")));
    }
    const QString caption = QStringLiteral("正在处理，请稍候……");
    setText(text.isEmpty() ? caption : caption + QLatin1Char('\n') + text);
    showCentred();
}

void TfWaitForm::HideWait()
{
    hideWindow();
}

void InstallWaitWindow()
{
    SetWaitWindowFactory([] { return std::make_unique<TfWaitForm>(); });
}
