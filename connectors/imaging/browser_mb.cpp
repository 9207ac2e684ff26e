#include "connectors/imaging/browser_mb.h"

#include "connectors/imaging/image_select.h"
#include "connectors/imaging/pacs_dm.h"
#include "controls/skin/panel.h"
#include "controls/skin/skin_data.h"
#include "framework/connector.h"
#include "framework/form_style.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/widgets/message_box.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

namespace
{
QString unicodeEscape(char16_t u)
{
    return QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
}

// JSON string body: quotes, backslashes and controls escaped, and every character the ANSI
// code page cannot hold as \u, so the host's reader gets it back exactly.
QString jsonText(const QString &s, QHash<char16_t, bool> &holds)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"':
            out += QStringLiteral("\\\"");
            continue;
        case u'\\':
            out += QStringLiteral("\\\\");
            continue;
        case u'\n':
            out += QStringLiteral("\\n");
            continue;
        case u'\r':
            out += QStringLiteral("\\r");
            continue;
        case u'\t':
            out += QStringLiteral("\\t");
            continue;
        default:
            break;
        }
        if (u < 0x20 || c.isSurrogate()) {
            out += unicodeEscape(u);
        } else if (u < 0x80) {
            out += c;
        } else {
            auto it = holds.find(u);
            if (it == holds.end())
                it = holds.insert(u, qel::ansi::decode(qel::ansi::encode(QString(c))) == c);
            out += it.value() ? QString(c) : unicodeEscape(u);
        }
    }
    out += QLatin1Char('"');
    return out;
}
} // namespace

QString FilesToJson(const QStringList &files)
{
    QHash<char16_t, bool> holds;
    QString json = QStringLiteral("{");
    for (qsizetype i = 0; i < files.size(); ++i)
        json += QStringLiteral("\"file%1\":").arg(i) + jsonText(files[i], holds) +
                QLatin1Char(',');
    json += QStringLiteral("\"file_Count\":%1}").arg(files.size());
    return json;
}

bool FitsConnectorOutput(const QString &text, qsizetype *bytes)
{
    const qsizetype n = qel::ansi::byteLength(text) + 1;
    if (bytes)
        *bytes = n;
    return n <= ConnectorBufferSize;
}

TQelBrowserMB::TQelBrowserMB(QWidget *parent) : QDialog(parent)
{
    act_Config = new QAction(QStringLiteral("设置"), this);
    act_Config->setObjectName(QStringLiteral("act_Config"));
    act_Config->setProperty("Category", QStringLiteral("系统"));
    act_Config->setEnabled(false);
    act_Close = new QAction(QStringLiteral("退出"), this);
    act_Close->setObjectName(QStringLiteral("act_Close"));
    act_Save = new QAction(QStringLiteral("确定"), this);
    act_Save->setObjectName(QStringLiteral("act_Save"));
    connect(act_Save, &QAction::triggered, this, [this] { act_SaveExecute(); });
    connect(act_Close, &QAction::triggered, this, [this] { act_CloseExecute(); });
    setWindowTitle(QStringLiteral("采集工作站") + QStringLiteral(" V") + QStringLiteral("2.1"));
}

TQelBrowserMB::~TQelBrowserMB() = default;

bool TQelBrowserMB::InitPacs(const QJsonObject &)
{
    return false;
}

QString TQelBrowserMB::GetPacsResult()
{
    return QString();
}

QString TQelBrowserMB::GetPacsPic(const QJsonObject &request)
{
    if (!InitPacs(request))
        return QString();
    return qelShowModal(wsNormal) == QDialog::Accepted ? GetPacsResult() : QString();
}

void TQelBrowserMB::centreOnMainForm()
{
    QWidget *main = ApplicationMainForm();
    QRect area;
    if (main && main->isVisible())
        area = main->frameGeometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - rect().center());
    if (main && main != this && main->windowHandle()) {
        winId();
        if (QWindow *own = windowHandle())
            own->setTransientParent(main->windowHandle());
    }
}

int TQelBrowserMB::qelShowModal(TWindowState wState)
{
    FSaved = false;
    FCloseIng = false;
    auto *bar = new TkivFormBar(this, true);
    if (TPacsDM *dm = TPacsDM::Current())
        dm->InitFormStyle(this);
    bar->setQelCaption(windowTitle());
    bar->setQelWindowState(wState);
    bar->setQelActive(true);
    centreOnMainForm();
    const int result = bar->ShowModal(wState);
    delete bar;
    return result;
}

QString TQelBrowserMB::SelectedFilesToJson(const TkivImageSelect *list)
{
    return FilesToJson(list ? list->CheckedFiles() : QStringList());
}

QIcon TQelBrowserMB::ToolIcon(int index)
{
    TPacsDM *dm = TPacsDM::Current();
    return dm && index < dm->ilToolBar24.Count()
               ? QIcon(QPixmap::fromImage(dm->ilToolBar24.Image(index)))
               : QIcon();
}

QToolBar *TQelBrowserMB::MakeToolBar(std::initializer_list<QAction *> actions)
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(24, 24));
    for (QAction *a : actions) {
        if (a)
            bar->addAction(a);
        else
            bar->addSeparator();
    }
    return bar;
}

TkivGroupbox *TQelBrowserMB::MakePictureList(TkivImageSelect *&list)
{
    auto *box = new TkivGroupbox(this);
    box->setObjectName(QStringLiteral("grpList"));
    box->setCaption(QStringLiteral("拍照列表"));
    list = new TkivImageSelect(box);
    list->setObjectName(QStringLiteral("sis"));
    list->setQelImageWidth(128);
    list->setQelImageHeight(128);
    list->setQelShowCaption(true);
    list->setQelShowCheckBox(true);
    list->setQelCheckFileExists(true);
    list->setQelRedoLoad(false);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(list);
    return box;
}

void TQelBrowserMB::act_SaveExecute()
{
    qsizetype bytes = 0;
    if (!FitsConnectorOutput(GetPacsResult(), &bytes)) {
        const QString text =
            QStringLiteral("所选图片的路径共%1字节，超过接口可返回的%2字节，请少选几张图片。")
                .arg(bytes)
                .arg(ConnectorBufferSize);
        if (TPacsDM *dm = TPacsDM::Current())
            dm->Log(text, true);
        else
            QelMessageBox(text, QString::fromUtf8(TPacsDM::MessageCaption), MB_ICONINFORMATION,
                          this);
        return;
    }
    FSaved = true;
    done(QDialog::Accepted);
}

void TQelBrowserMB::act_CloseExecute()
{
    close();
}

void TQelBrowserMB::closeEvent(QCloseEvent *event)
{
    FCloseIng = true;
    QDialog::closeEvent(event);
}
