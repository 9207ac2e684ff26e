/*
 * Builds the probe window, with address and port fields, a button and a read-only log, and wires
 * them to a TProbeRun that the window owns as a Qt child. Clicking the button clears the log,
 * disables the button and starts the run. The run's callbacks append found lines to the log and
 * show the current step in the label. On finish they restore the label's saved text and re-enable
 * the button.
 */
#include "tools/probe/widgets/probe_window.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace qel::probe
{

TfMain::TfMain(const QString &programDir, const QString &argument, QWidget *parent)
    : QWidget(parent), m_run(new TProbeRun(programDir, this))
{
    setWindowTitle(QStringLiteral("软件检测"));
    resize(560, 400);
    auto *layout = new QVBoxLayout(this);
    lblHint = new QLabel(QStringLiteral("输入服务器IP跟端口然后点【检测】"), this);
    layout->addWidget(lblHint);
    auto *top = new QHBoxLayout;
    layout->addLayout(top);
    top->addWidget(new QLabel(QStringLiteral("IP:"), this));
    edtIP = new QLineEdit(this);
    edtIP->setMaxLength(60);
    top->addWidget(edtIP, 3);
    top->addWidget(new QLabel(QStringLiteral("端口:"), this));
    edtPort = new QLineEdit(this);
    edtPort->setMaxLength(6);
    edtPort->setValidator(new QIntValidator(0, 999999, edtPort));
    top->addWidget(edtPort, 1);
    btnAdd = new QPushButton(QStringLiteral("检测"), this);
    top->addWidget(btnAdd);
    mmoHint = new QPlainTextEdit(this);
    mmoHint->setReadOnly(true);
    layout->addWidget(mmoHint, 1);

    // Saved before any run changes the label, so OnFinished can put it back.
    m_sLblHint = lblHint->text();
    if (!argument.isEmpty()) {
        const TProbeArgument a = ParseProbeArgument(argument);
        // Cut to the same limits the fields set with setMaxLength.
        edtIP->setText(a.ip.left(60));
        edtPort->setText(a.port.left(6));
    }
    m_run->OnLine = [this](const QString &line) { mmoHint->appendPlainText(line); };
    m_run->OnStep = [this](const QString &text) { lblHint->setText(text); };
    m_run->OnFinished = [this] {
        lblHint->setText(m_sLblHint);
        btnAdd->setEnabled(true);
    };
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });

    // Centres the window on the primary screen's available area, using the size set above; if
    // there is no primary screen, the window keeps its default position.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfMain::~TfMain() = default;

void TfMain::btnAddClick()
{
    mmoHint->clear();
    // Stays disabled until OnFinished, so a second run cannot start while one is active.
    btnAdd->setEnabled(false);
    m_run->Start(edtIP->text(), edtPort->text());
}

} // namespace qel::probe
