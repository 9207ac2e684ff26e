/*
 * Runs the client's login and its server-list dialog. Login state is read from and written to the
 * session's ini, and those calls do nothing when there is no session parameter object. A restarted
 * process gets its login as a hand-over: either the text itself in an environment variable, or the
 * path of a private temporary file; reading it removes both. ShowLogin builds TfmLogin, which
 * applies a hand-over or shows modally, then checks connection, version and credentials in
 * imgOKClick and remembers a digest, never a clear password. TfmSetIP edits the Proxy host list
 * and restarts the program after a pick.
 */
#include "client/login.h"

#include "client/his_main.h"
#include "client/splash.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/password_digest.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "framework/tcp_client_ex.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/color.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/message_box.h"
#include "platform/vcl/widgets/qt_color.h"
#include "platform/win/file_version.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryFile>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// A replaceable launch hook; restartProgram does nothing while it is empty.
std::function<bool(const QString &, const QStringList &, const QString &)> LoginStartProgram =
    [](const QString &program, const QStringList &args, const QString &dir) {
        return QProcess::startDetached(program, args, dir);
    };

namespace
{

// The value QelMessageBox returns for OK, checked by act_DeleteExecute.
constexpr int kIdOK = 1;

// A function-local static returned by reference, so SetLoginClientEx can assign through it; it
// stays null until set, and callers check for null.
TTCPClientEx *&clientEx()
{
    static TTCPClientEx *ex = nullptr;
    return ex;
}

TqelINI *ini()
{
    // Null when there is no session parameter object; readIni then returns an empty string and
    // writeIni writes nothing.
    return GetQelParam() ? GetQelParam()->qelIni() : nullptr;
}

QString readIni(const QString &section, const QString &key, bool scrambled = false)
{
    TqelINI *i = ini();
    return i ? i->readIni(section, key, QString(), scrambled) : QString();
}

void writeIni(const QString &section, const QString &key, const QString &value,
              bool scrambled = false)
{
    if (TqelINI *i = ini())
        i->writeIni(section, key, value, scrambled);
}

// The settings file that keeps a remembered digest (a password equivalent) is readable by
// its owner only, also when an older version left it wider.
void keepSettingsPrivate()
{
    TqelINI *i = ini();
    if (!i)
        return;
    // lstat does not follow a link, and only a regular file is changed. The group and other bits
    // are cleared while the owner bits stay, so 0644 becomes 0600; a file that is already private
    // is left alone.
    const QByteArray path = QFile::encodeName(i->IniFileName());
    struct stat st{};
    if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        ::chmod(path.constData(), st.st_mode & 0700);
}

TkivTCPClient *mainClient()
{
    // Prefers the extended client's TCP client, then falls back to the application parameters'
    // client, and gives null when neither exists.
    if (TTCPClientEx *ex = clientEx(); ex && ex->TCPClient())
        return ex->TCPClient();
    TAppPara *para = GetAppPara();
    return para ? para->ATCPClient.data() : nullptr;
}

// The text between key and the next ",".
QString between(const QString &text, const QString &key)
{
    // Takes everything after the first match of key, up to the next comma or to the end. For
    // example, 'a:1,b:2' with key 'b:' gives '2'; a missing key gives empty.
    const int at = text.indexOf(key);
    if (at < 0)
        return QString();
    const int from = at + key.size();
    const int end = text.indexOf(QLatin1Char(','), from);
    return text.mid(from, end < 0 ? -1 : end - from);
}

void restartProgram()
{
    // Starts a new copy of this executable from its own directory with no arguments; this process
    // is not ended here.
    if (LoginStartProgram)
        LoginStartProgram(QCoreApplication::applicationFilePath(), {},
                          QCoreApplication::applicationDirPath());
}

// Stops ShowLogin from opening a second login form while one is showing.
bool g_loginOpen = false;

enum { colIP = 1, colPort, colName };

} // namespace

void SetLoginClientEx(TTCPClientEx *ex)
{
    clientEx() = ex;
}

TTCPClientEx *LoginClientEx()
{
    return clientEx();
}

bool ParseHostEntry(const QString &text, THostEntry &entry)
{
    // Parses 'address:port=name', resetting the entry first so a failed parse leaves it empty.
    // 'srv:6608=Main' gives srv, 6608 and Main. Without '=' the whole rest is the port and the
    // name is empty. Only the first ':' splits, so 'h:1:2' has port '1:2'. It fails only when
    // there is no ':'.
    entry = THostEntry();
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    entry.address = text.left(colon);
    const QString rest = text.mid(colon + 1);
    const int eq = rest.indexOf(QLatin1Char('='));
    entry.port = eq < 0 ? rest : rest.left(eq);
    entry.name = eq < 0 ? QString() : rest.mid(eq + 1);
    return true;
}

QString HostKey(int n)
{
    // Pads to two digits below ten: 3 gives Host03 and 12 gives Host12.
    return QStringLiteral("Host") +
           (n < 10 ? QStringLiteral("0") + QString::number(n) : QString::number(n));
}

namespace
{

QString &keptLoginHandOver()
{
    // Holds the hand-over that KeepLoginHandOver read until TakeLoginHandOver empties it.
    static QString text;
    return text;
}

// Blanks NAME=value in the environment block the process started with: the kernel shows
// that block as /proc/<pid>/environ for the life of the process, and unsetenv only drops
// the pointer to it.
void wipeStartEnvironment(const char *name)
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = stat.readAll();
    // Field 2, the command name, is in parentheses and may itself hold spaces or ')', so parsing
    // starts after the last ')'.
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return;
    // After the command's ")" come the fields from the third on; env_start and env_end are
    // the 50th and 51st.
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // fields[0] is field 3, so field 50 is fields[47] and field 51 is fields[48]; fewer than 49
    // entries means they are not reported.
    if (fields.size() < 49)
        return;
    // These are addresses in this process's own memory, where the start environment strings lie.
    char *at = reinterpret_cast<char *>(fields[47].toULongLong());
    char *const end = reinterpret_cast<char *>(fields[48].toULongLong());
    const size_t n = std::strlen(name);
    if (!at || end <= at)
        return;
    while (at < end) {
        // Each entry is a NUL-terminated NAME=value string, and strnlen stays inside the block. An
        // entry matches only if it is longer than the name, starts with it and has '=' right
        // after, so NAMEX= is untouched. The whole entry is zeroed, and the walk steps past its
        // terminator.
        const size_t len = strnlen(at, static_cast<size_t>(end - at));
        if (len > n && std::strncmp(at, name, n) == 0 && at[n] == '=')
            std::memset(at, 0, len);
        at += len + 1;
    }
}

// Reads and removes the hand-over: the variable itself, and the file it names.
QString readLoginHandOver()
{
    // Read, unset and wiped before the empty check, so the variable is gone whether or not it held
    // anything.
    const QByteArray raw = qgetenv(TfHisMain::kLoginHandOverEnv);
    qunsetenv(TfHisMain::kLoginHandOverEnv);
    wipeStartEnvironment(TfHisMain::kLoginHandOverEnv);
    if (raw.isEmpty())
        return QString();
    const QString value = QString::fromUtf8(raw);
    // A value that already holds the user-name label is the hand-over text itself.
    if (value.contains(QStringLiteral("用户名:")))
        return value;
    // A file path: only a private regular file of this user counts, opened without
    // following a link; it goes on reading.
    const QByteArray path = QFile::encodeName(value);
    // O_NOFOLLOW refuses a link, O_NONBLOCK keeps a FIFO at the path from blocking the open, and
    // O_CLOEXEC keeps the descriptor from child processes. The checks below use fstat on this
    // descriptor, so they describe the file actually read.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return QString();
    struct stat st{};
    QByteArray bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 077) == 0) {
        // At most 4096 bytes are read. The loop repeats because one read may return less; end of
        // file or an error stops it.
        bytes.resize(4096);
        ssize_t got = 0, r = 0;
        while (got < bytes.size() &&
               (r = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got))) > 0)
            got += r;
        bytes.truncate(static_cast<int>(got));
        // Only the file that was read goes, not whatever took its name since.
        struct stat now{};
        // If any check above fails, bytes stays empty and the file is left in place, so the result
        // is an empty string.
        if (::lstat(path.constData(), &now) == 0 && now.st_dev == st.st_dev &&
            now.st_ino == st.st_ino)
            ::unlink(path.constData());
    }
    ::close(fd);
    return QString::fromUtf8(bytes).trimmed();
}

} // namespace

void KeepLoginHandOver()
{
    // Reading consumes the source, so calling this early keeps the hand-over for a later
    // TakeLoginHandOver.
    keptLoginHandOver() = readLoginHandOver();
}

bool HasLoginHandOver()
{
    // Also true while the variable is still set, even if it names a file that later proves
    // unreadable.
    return !keptLoginHandOver().isEmpty() ||
           !qEnvironmentVariableIsEmpty(TfHisMain::kLoginHandOverEnv);
}

QString TakeLoginHandOver()
{
    // The kept copy is emptied and the environment read again, which also removes any new
    // variable; the kept copy wins when both exist.
    const QString kept = std::exchange(keptLoginHandOver(), QString());
    const QString fresh = readLoginHandOver();
    return kept.isEmpty() ? fresh : kept;
}

QString WriteLoginHandOverFile(const QString &text)
{
    // XXXXXX becomes a unique suffix. Auto-remove is off because another process reads the file
    // after this returns, and readLoginHandOver deletes it. A failed open, a short write or a
    // failed flush removes the file and returns an empty path.
    QTemporaryFile f(QDir::temp().filePath(QStringLiteral("qelhis-login-XXXXXX")));
    f.setAutoRemove(false);
    const QByteArray bytes = text.toUtf8();
    if (!f.open() || f.write(bytes) != bytes.size() || !f.flush()) {
        f.remove();
        return QString();
    }
    // QTemporaryFile makes it 0600 already; say so in case that ever changes.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return f.fileName();
}

// ---- TfmSetIP ---------------------------------------------------------------------------

TfmSetIP::TfmSetIP(QWidget *parent) : TQelForm(parent)
{
    // Builds the server-list dialog: a toolbar (select, delete, test with the network probe in its
    // drop-down, close), the host grid, a row of edits for a new entry, and a status line. The
    // hooks are set before ReadHostList fills the grid.
    setObjectName(QStringLiteral("fmSetIP"));
    setWindowTitle(QStringLiteral("服务器配置"));
    resize(560, 420);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    ac_Select->setText(QStringLiteral("选择"));
    bar->addAction(ac_Select);
    act_Delete->setText(QStringLiteral("删除"));
    bar->addAction(act_Delete);
    ac_test = new QAction(QStringLiteral("测试"), this);
    nNetTest = new QAction(QStringLiteral("网络诊断"), this);
    // Clicking the button runs the test; its arrow opens the menu with the probe.
    btnTest = new QToolButton(bar);
    btnTest->setDefaultAction(ac_test);
    btnTest->setPopupMode(QToolButton::MenuButtonPopup);
    auto *menu = new QMenu(btnTest);
    menu->addAction(nNetTest);
    btnTest->setMenu(menu);
    bar->addWidget(btnTest);
    bar->addAction(act_Close);
    layout->addWidget(bar);

    SG = new TkivInputGrid(this);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelEdit(false);
    SG->setQelLineNumber(true);
    SG->setQelRowSelect(true);
    TStringList dict;
    // Field dictionary: a header line, then one line per column defining IP, Port and Name, which
    // setRow and GetValue address by name.
    dict.Add(QStringLiteral("ID|t_Name|t_DisplayName|f_Order|f_ShowOrder|f_Name|f_DataType|"
                            "f_Length|f_ShowLen|f_Scale|f_Required|f_Default|f_DisplayName|"
                            "f_UseState|f_SQL|f_DataIndex|f_ShowIndex|f_Align|f_Tag"));
    dict.Add(QStringLiteral("1|SetIP|SetIP|0|0|IP|varchar|60|180|0|0||IP地址|2||0|1|0|0"));
    dict.Add(QStringLiteral("2|SetIP|SetIP|1|1|Port|varchar|6|70|0|0||端口|2||0|1|0|0"));
    dict.Add(QStringLiteral("3|SetIP|SetIP|2|2|Name|varchar|60|200|0|0||显示名|2||0|1|0|0"));
    SG->InitDict(dict);
    layout->addWidget(SG, 1);
    // A single click copies the clicked row into the edits.
    SG->OnQelClick = [this](QObject *) { SGRowClick(SG->Row()); };
    // The filter goes on the viewport, where the grid's mouse events arrive.
    SG->viewport()->installEventFilter(this);

    auto *edits = new QHBoxLayout();
    edtIP = new QLineEdit(this);
    edtIP->setObjectName(QStringLiteral("edtIP"));
    edtIP->setMaxLength(60);
    edtPort = new QLineEdit(QStringLiteral("6608"), this);
    edtPort->setObjectName(QStringLiteral("edtPort"));
    edtPort->setMaxLength(6);
    // Only numbers from 0 to 999999 can be typed; btnAddClick still refuses 1 or less.
    edtPort->setValidator(new QIntValidator(0, 999999, edtPort));
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(60);
    btnAdd = new QPushButton(QStringLiteral("增加(&A)"), this);
    edits->addWidget(new QLabel(QStringLiteral("IP地址"), this));
    edits->addWidget(edtIP);
    edits->addWidget(new QLabel(QStringLiteral("端口"), this));
    edits->addWidget(edtPort);
    edits->addWidget(new QLabel(QStringLiteral("显示名"), this));
    edits->addWidget(edtName);
    edits->addWidget(btnAdd);
    layout->addLayout(edits);
    stat1 = new QStatusBar(this);
    layout->addWidget(stat1);

    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    ac_Select->OnExecute = [this](QObject *s) { ac_SelectExecute(s); };
    act_Delete->OnExecute = [this](QObject *s) { act_DeleteExecute(s); };
    connect(ac_test, &QAction::triggered, this, [this] { ac_testExecute(ac_test); });
    connect(nNetTest, &QAction::triggered, this, [this] { nNetTestClick(); });
    StartProgram = [](const QString &program, const QStringList &args, const QString &dir) {
        return QProcess::startDetached(program, args, dir);
    };
    // With no application parameters the check counts as failed.
    TestServer = [](const QString &host, int port) {
        TAppPara *para = GetAppPara();
        return para && para->CheckServer(host, port);
    };
    ReadHostList();
}

bool TfmSetIP::eventFilter(QObject *watched, QEvent *e)
{
    if (SG && watched == SG->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        // Queued events are handled before the selection runs; the double-click is then consumed
        // and does not reach the grid.
        QCoreApplication::processEvents();
        ac_SelectExecute(SG);
        return true;
    }
    return TQelForm::eventFilter(watched, e);
}

void TfmSetIP::setRow(int row, const THostEntry &e)
{
    SG->SetValue(QStringLiteral("IP"), e.address, row);
    SG->SetValue(QStringLiteral("Port"), e.port, row);
    SG->SetValue(QStringLiteral("Name"), e.name, row);
}

QString TfmSetIP::RowAddress(int row) const
{
    // Row 0 is the header, so it and rows past the count give empty. Across this class, an empty
    // address marks a free row.
    if (row < 1 || row >= SG->RowCount())
        return QString();
    return SG->GetValue(QStringLiteral("IP"), QString(), row).trimmed();
}

void TfmSetIP::ReadHostList()
{
    bool ok = false;
    // tempCount is one more than the number of stored hosts, since SaveHostList writes n+1, so
    // hosts sit in keys 1 to tempCount-1. A missing or bad value becomes 1, meaning none.
    m_iCount = readIni(QStringLiteral("Proxy"), QStringLiteral("tempCount")).toInt(&ok);
    if (!ok || m_iCount < 1)
        m_iCount = 1;
    // Enough rows for every host plus the header, but never fewer than m_iminRowCount.
    SG->ClearGrid(std::max(m_iCount + 1, m_iminRowCount));
    int row = 1;
    for (int n = 1; n < m_iCount; ++n) {
        THostEntry e;
        // Entries are stored scrambled; one that does not parse is skipped without leaving a gap,
        // so rows stay packed.
        if (!ParseHostEntry(readIni(QStringLiteral("Proxy"), HostKey(n), true), e))
            continue;
        setRow(row++, e);
    }
}

void TfmSetIP::SaveHostList()
{
    // Writes the non-empty rows as Host01, Host02 and so on in grid order, closing gaps. For
    // example, rows 1 and 3 filled with row 2 empty give Host01, Host02 and tempCount 3.
    int n = 0;
    for (int row = 1; row < SG->RowCount(); ++row) {
        const QString address = RowAddress(row);
        if (address.isEmpty())
            continue;
        ++n;
        writeIni(QStringLiteral("Proxy"), HostKey(n),
                 address + QLatin1Char(':') +
                     SG->GetValue(QStringLiteral("Port"), QString(), row).trimmed() +
                     QLatin1Char('=') + SG->GetValue(QStringLiteral("Name"), QString(), row),
                 true);
    }
    const int count = n + 1;
    writeIni(QStringLiteral("Proxy"), QStringLiteral("tempCount"), QString::number(count));
    // Keys from the new count up to the old one are deleted: going from 5 to 3 removes Host03 to
    // Host05, including keys never written.
    if (TqelINI *i = ini())
        for (int k = count; k <= m_iCount; ++k)
            i->DelIniKey(QStringLiteral("Proxy"), HostKey(k));
    m_iCount = count;
}

void TfmSetIP::SGRowClick(int row)
{
    if (row < 1 || row >= SG->RowCount())
        return;
    edtIP->setText(RowAddress(row));
    edtPort->setText(SG->GetValue(QStringLiteral("Port"), QString(), row));
    edtName->setText(SG->GetValue(QStringLiteral("Name"), QString(), row));
}

int TfmSetIP::firstEmptyRow() const
{
    for (int row = 1; row < SG->RowCount(); ++row)
        if (RowAddress(row).isEmpty())
            return row;
    return -1;
}

void TfmSetIP::btnAddClick()
{
    const QString address = edtIP->text().trimmed();
    // An address of one character or less is refused.
    if (address.size() <= 1) {
        ShowHintMessage(QStringLiteral("IP地址不对，请重新输入。"), false, 1500);
        return;
    }
    const int port = edtPort->text().trimmed().toInt();
    // Text that is not a number converts to 0 and is refused, as is 1.
    if (port <= 1) {
        ShowHintMessage(QStringLiteral("端口不正确,请重新输入。"), false, 1500);
        return;
    }
    // Entries compare as address and port joined with no separator. The new entry is seeded first,
    // so an existing row equal to it is selected and the add refused. Each checked row is added
    // too, so two equal existing rows also refuse the add.
    QStringList seen{address + QString::number(port)};
    for (int row = 1; row < SG->RowCount(); ++row) {
        const QString a = RowAddress(row);
        if (a.isEmpty())
            continue;
        const QString text = a + SG->GetValue(QStringLiteral("Port"), QString(), row).trimmed();
        if (seen.contains(text)) {
            SG->setRow(row);
            ShowHintMessage(QStringLiteral("该配置已存在, 不能增加"), false, 1500);
            return;
        }
        seen << text;
    }
    // A cleared row is reused before the grid grows by one.
    int row = firstEmptyRow();
    if (row < 0) {
        row = SG->RowCount();
        SG->setRowCount(row + 1);
    }
    setRow(row, {address, QString::number(port), edtName->text()});
    SG->setRow(row);
    edtIP->setFocus();
}

void TfmSetIP::ac_SelectExecute(QObject *)
{
    const int row = SG->Row();
    const QString address = RowAddress(row);
    if (address.isEmpty()) {
        ShowHintMessage(QStringLiteral("IP地址不对，请重新选择。"), true, 1500);
        return;
    }
    const THostEntry picked{address, SG->GetValue(QStringLiteral("Port"), QString(), row),
                            SG->GetValue(QStringLiteral("Name"), QString(), row)};
    // The picked row moves to row 1 and the rows above it shift down one, so the list runs most
    // recently used first. Picking row 3 moves row 2 to 3 and row 1 to 2; the list is then saved
    // and success recorded.
    for (int r = row; r > 1; --r)
        setRow(r, {RowAddress(r - 1), SG->GetValue(QStringLiteral("Port"), QString(), r - 1),
                   SG->GetValue(QStringLiteral("Name"), QString(), r - 1)});
    setRow(1, picked);
    SaveHostList();
    m_isOK = true;
    close();
}

void TfmSetIP::act_DeleteExecute(QObject *)
{
    const int row = SG->Row();
    if (row < 1 || row >= SG->RowCount())
        return;
    // Deletes only after OK. The list is then saved and read back, so the grid shows the packed
    // ini keys.
    if (QelMessageBox(QStringLiteral("确定要删除这IP【") + RowAddress(row) + QStringLiteral("】"),
                      QStringLiteral("提示"), 1, this) != kIdOK)
        return;
    SG->ClearRowCells(row);
    SG->DeleteRow(row);
    SaveHostList();
    ReadHostList();
}

void TfmSetIP::ac_testExecute(QObject *)
{
    const int row = SG->Row();
    const QString address = RowAddress(row);
    if (address.isEmpty()) {
        ShowHintMessage(QStringLiteral("IP地址不对，请重新选择。"), true, 1500);
        return;
    }
    const QString portText = SG->GetValue(QStringLiteral("Port"), QString(), row).trimmed();
    stat1->showMessage(QStringLiteral("正在测试 IP:【") + address + QStringLiteral("】 端口:【") +
                       portText + QStringLiteral("】"));
    bool ok = false;
    int port = portText.toInt(&ok);
    // A port that does not parse falls back to 6608, the default in edtPort.
    if (!ok)
        port = 6608;
    // With no TestServer hook the test counts as failed.
    const bool connected = TestServer && TestServer(address, port);
    const QString text = connected ? QStringLiteral("IP:【") + address + QStringLiteral("】连接成功。")
                                   : QStringLiteral("IP:【") + address +
                                         QStringLiteral("】连接失败。请确认IP或端口是否正确?");
    ShowHintMessage(text, !connected, 1500);
    stat1->showMessage(text);
}

void TfmSetIP::nNetTestClick()
{
    const QString probe = qel::path::ProgramPath(QStringLiteral("qelprobe"));
    // The probe must exist on the program path and be executable.
    if (probe.isEmpty() || !QFileInfo(probe).isExecutable()) {
        ShowHintMessage(QStringLiteral("网络检测程序不存在"), true, 1500);
        return;
    }
    // The edits' text, not the selected row, goes to the probe as one argument holding the IP and
    // port labels, each followed by a comma.
    if (StartProgram)
        StartProgram(probe,
                     {QStringLiteral(" IP:") + edtIP->text() + QStringLiteral(",端口:") +
                      edtPort->text() + QStringLiteral(",")},
                     qel::path::ProgramDir());
}

bool ShowServerConfig(QWidget *owner)
{
    // The dialog is modal on the stack, and only a confirmed pick (m_isOK) goes on. The extended
    // client's termination is fired and its OnFMTerminate then cleared, and a new copy of the
    // program is started.
    TfmSetIP fm(owner);
    fm.setWindowFlag(Qt::Window, true);
    fm.qelShowModal(wsNormal);
    if (!fm.m_isOK)
        return false;
    if (TTCPClientEx *ex = clientEx()) {
        ex->FireTerminate();
        ex->OnFMTerminate = nullptr;
    }
    restartProgram();
    return true;
}

// ---- TfmLogin ---------------------------------------------------------------------------

bool TfmLogin::IsServiceAccess(const QString &typed, const QDate &today)
{
    // The typed text must be a secret followed by today's MMdd. Only the part before the suffix is
    // digested with 'service', and it must equal the stored value. On 5 March the suffix is 0305.
    // A stored value that is not a digest, or text of four characters or fewer, refuses.
    const QString stored = readIni(QStringLiteral("Security"), QStringLiteral("ServiceAccess"));
    const QString day = today.toString(QStringLiteral("MMdd"));
    if (!IsPasswordDigest(stored) || typed.size() <= day.size() || !typed.endsWith(day))
        return false;
    return PasswordDigest(QStringLiteral("service"), typed.left(typed.size() - day.size())) ==
           stored;
}

// A frameless window whose labels act as buttons through eventFilter; initSkin moves them to skin
// positions. For the server field, the session IP and port come first (blank when the port is
// below 10), then a changed server from the data module, then the session's TCP name. The last two
// lock the field.
TfmLogin::TfmLogin(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fmLogin"));
    setWindowTitle(QStringLiteral("登录管理"));
    setWindowFlag(Qt::Window, true);
    setWindowFlag(Qt::FramelessWindowHint, true);
    resize(520, 330);
    Image1 = new QLabel(this);
    Image1->setScaledContents(true);
    Image1->setGeometry(0, 0, width() - 3, height());
    Image1->installEventFilter(this);
    lbVers = new QLabel(this);
    lbVers->setObjectName(QStringLiteral("lbVers"));
    lbVers->setGeometry(20, 20, 250, 20);
    lbVers->installEventFilter(this);
    edtCode = new TkivEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->setGeometry(180, 120, 200, 24);
    edtPasswd = new TkivEdit(this);
    edtPasswd->setObjectName(QStringLiteral("edtPasswd"));
    edtPasswd->setEchoMode(QLineEdit::Password);
    edtPasswd->setGeometry(180, 155, 200, 24);
    edtIP = new QLineEdit(this);
    edtIP->setObjectName(QStringLiteral("edtIP"));
    edtIP->setGeometry(180, 190, 200, 24);
    // The trailing '...' action opens the server list through the replaceable OnShowServerConfig
    // hook.
    QAction *serverList = edtIP->addAction(QIcon(), QLineEdit::TrailingPosition);
    serverList->setText(QStringLiteral("..."));
    connect(serverList, &QAction::triggered, this, [this] {
        if (OnShowServerConfig)
            OnShowServerConfig(this);
    });
    imgPass = new QLabel(this);
    imgPass->setObjectName(QStringLiteral("imgPass"));
    imgPass->setGeometry(180, 222, 16, 16);
    imgPass->installEventFilter(this);
    imgPassCK = new QLabel(imgPass);
    imgPassCK->setObjectName(QStringLiteral("imgPassCK"));
    imgPassCK->setGeometry(0, 0, 16, 16);
    imgPassCK->installEventFilter(this);
    imgOK = new QLabel(QStringLiteral("登录"), this);
    imgOK->setObjectName(QStringLiteral("imgOK"));
    imgOK->setGeometry(180, 250, 90, 30);
    imgOK->installEventFilter(this);
    imgExit = new QLabel(QStringLiteral("退出"), this);
    imgExit->setObjectName(QStringLiteral("imgExit"));
    imgExit->setGeometry(290, 250, 90, 30);
    imgExit->installEventFilter(this);
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(width() - 40, height() - 40, 24, 24);
    Image2->installEventFilter(this);
    lblHint = new QLabel(this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setGeometry(0, height() - 24, width() - 3, 20);
    Timer1 = new TTimer(this);
    Timer1->setInterval(100);
    Timer1->OnTimer = [this] { Timer1Timer(); };
    // Enter in the password runs the OK action; the edit itself would only move on to the
    // next control, so the key is taken before it.
    edtPasswd->installEventFilter(this);
    OnShowServerConfig = [](QWidget *owner) { return ShowServerConfig(owner); };

    ac_sysFMSet->setEnabled(false);
    TqelParam *session = GetQelParam();
    m_program = qel::win::fileVersion();
    session->m_sVers = m_program;
    initSkin();
    m_iPort = session->m_iPort;
    edtIP->setText(m_iPort < 10 ? QString()
                                : session->m_sIP + QLatin1Char(':') + QString::number(m_iPort));
    if (TDM *dm = GetDM(); dm && dm->ReadChangeServer(true)) {
        m_iPort = session->m_iPort;
        edtIP->setText(session->m_sIP + QLatin1Char(':') + QString::number(m_iPort));
        edtIP->setEnabled(false);
    }
    if (!session->m_TCPName.isEmpty()) {
        edtIP->setText(session->m_TCPName);
        edtIP->setEnabled(false);
    }
    edtCode->setText(readIni(QStringLiteral("user"), QStringLiteral("code")));
    const QString stored = readIni(QStringLiteral("user"), QStringLiteral("pwd"), true);
    // Only a digest counts as remembered; a clear password left by an older version is
    // dropped here and never sent.
    m_rememberedDigest = IsPasswordDigest(stored) ? stored : QString();
    // The settings file is tightened as soon as a digest is found.
    if (!m_rememberedDigest.isEmpty())
        keepSettingsPrivate();
    // The digest itself fills the password box; imgOKClick sends it as a digest only while it
    // stays unchanged.
    edtPasswd->setText(m_rememberedDigest);
    // Remember starts on when a user code was stored, since imgOKClick clears the stored code when
    // remember is off.
    SetRemember(!edtCode->text().isEmpty());
}

TfmLogin::~TfmLogin() = default;

void TfmLogin::initSkin()
{
    TDM *dm = GetDM();
    if (!dm)
        return;
    QImage picture;
    // The OEM skin has its own background. The form is positioned first, so the background and
    // hint width can follow its new size.
    if (dm->LoadPngFileByPicture(picture, dm->m_IsOEM ? QStringLiteral("\\Login\\main_1.png")
                                                      : QStringLiteral("\\Login\\main.png")))
        Image1->setPixmap(QPixmap::fromImage(picture));
    dm->SetPosition(this, QStringLiteral("Login"));
    Image1->setGeometry(0, 0, width() - 3, height());
    lblHint->setFixedWidth(width() - 3);
    dm->SetPosition(lbVers, QStringLiteral("Login_lbVers"));
    dm->SetPosition(edtCode, QStringLiteral("Login_edtCode"));
    dm->SetPosition(edtPasswd, QStringLiteral("Login_edtPasswd"));
    dm->SetPosition(edtIP, QStringLiteral("Login_edtIP"));
    dm->SetPosition(imgPass, QStringLiteral("Login_imgPass"));
    dm->SetPosition(imgOK, QStringLiteral("Login_imgOK"));
    dm->SetPosition(imgExit, QStringLiteral("Login_imgExit"));
    dm->SetPosition(lblHint, QStringLiteral("Login_lblHint"));
    // The check-mark overlay follows the skinned box size.
    imgPassCK->setGeometry(0, 0, imgPass->width(), imgPass->height());
    TColor color = 0;
    // The key is read as spelt here; a missing or bad colour leaves the palette as it is.
    if (TryStringToColor(dm->m_SkinConf.getValue(QStringLiteral("Login_lbVers_Colort")), color)) {
        QPalette p = lbVers->palette();
        p.setColor(QPalette::WindowText, ToQColor(color));
        lbVers->setPalette(p);
    }
    // Repaints the check box with this skin's pictures, keeping its state.
    SetRemember(m_isPass);
}

void TfmLogin::SetRemember(bool on)
{
    m_isPass = on;
    TDM *dm = GetDM();
    QImage picture;
    // Without a skin picture the box shows a check character, or nothing when off.
    if (dm && dm->LoadPngFileByPicture(picture, on ? QStringLiteral("\\Login\\checkbox1.png")
                                                   : QStringLiteral("\\Login\\checkbox0.png")))
        imgPassCK->setPixmap(QPixmap::fromImage(picture));
    else
        imgPassCK->setText(on ? QStringLiteral("✓") : QString());
}

void TfmLogin::initFM(bool isAfresh)
{
    m_isOK = false;
    m_isAfresh = isAfresh;
    // On a re-login the user is fixed and no remembered digest is accepted, so a password must be
    // typed.
    if (isAfresh) {
        edtCode->setEnabled(false);
        edtPasswd->clear();
        m_rememberedDigest.clear();
    }
}

void TfmLogin::showVersion(bool colon)
{
    lbVers->setText((colon ? QStringLiteral("(版本号: V") : QStringLiteral("(版本号  V")) +
                    m_program + QStringLiteral(")"));
}

void TfmLogin::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    setFixedSize(size());
    // The colon form is shown unless Host02 is chosen; Timer1 shows the version again once the
    // form is active.
    if (!m_program.isEmpty())
        showVersion(m_sInOutVers != QStringLiteral("Host02"));
    Timer1->start();
}

void TfmLogin::Timer1Timer()
{
    // Polls every 100 ms. While the form is visible but not active it waits; then it shows the
    // version once and stops.
    if (QApplication::activeWindow() != this && isActiveWindow() == false && isVisible())
        return;
    Timer1->stop();
    showVersion(m_sInOutVers != QStringLiteral("Host02"));
}

bool TfmLogin::ApplyHandOver(const QString &text)
{
    // The trailing comma lets between end the last field. '用户名:a,密码:b,类型:1' sets code a and
    // password b and returns true, so fmShow logs in at once; any other type only fills the
    // fields.
    const QString t = text.trimmed() + QLatin1Char(',');
    edtCode->setText(between(t, QStringLiteral("用户名:")));
    const QString password = between(t, QStringLiteral("密码:"));
    edtPasswd->setText(password);
    // A restart after a remembered login hands the digest on.
    m_rememberedDigest = IsPasswordDigest(password) ? password : QString();
    return between(t, QStringLiteral("类型:")) == QStringLiteral("1");
}

bool TfmLogin::fmShow(bool isAfresh)
{
    // A re-login resends parameters with false, fills in the current operator and shows as a tool
    // window. A first login takes any hand-over and may log in without showing. Only if not logged
    // in yet is the TCP client turned off and the form run modally.
    initFM(isAfresh);
    TqelParam *session = GetQelParam();
    TTCPClientEx *ex = clientEx();
    if (isAfresh) {
        if (ex)
            ex->SendPara(false);
        edtCode->setText(session->m_opterCode);
        setWindowFlag(Qt::Tool, true);
    } else {
        const QString handOver = TakeLoginHandOver();
        if (!handOver.isEmpty() && ApplyHandOver(handOver))
            imgOKClick();
    }
    if (!m_isOK) {
        if (ex)
            ex->SetTCPClientActive(false);
        qelShowModal(wsNormal);
    }
    return m_isOK;
}

void TfmLogin::stop(const QString &hint)
{
    // After a failure the splash hides and the form shows again, with the hint when one is given.
    if (!hint.isEmpty()) {
        lblHint->setText(hint);
        ShowHintMessage(hint, true, 1500);
    }
    if (fWait)
        fWait->hide();
    show();
}

bool TfmLogin::CheckClientVersion()
{
    // Any site version above this program's blocks login with an upgrade message; a failed query
    // also refuses.
    const double mine = TTCPClientEx::VersionNumber(m_program);
    TADOQuery q;
    if (!OpenSQL(QStringLiteral("select distinct version from t_sys_site"), &q))
        return false;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString v = q.FieldByName(QStringLiteral("version"))->AsString().trimmed();
        if (TTCPClientEx::VersionNumber(v) > mine) {
            stop(QStringLiteral("当前版本【") + m_program + QStringLiteral("】过低\n最新版本为【") + v +
                 QStringLiteral("】\n请升级版本"));
            return false;
        }
    }
    return true;
}

bool TfmLogin::imgOKClick()
{
    TqelParam *session = GetQelParam();
    TTCPClientEx *ex = clientEx();
    // The splash replaces the form while checking; processEvents lets it paint before the blocking
    // steps.
    if (fWait) {
        hide();
        fWait->lblLog->setText(QStringLiteral("正在验证登录信息，请稍候..."));
        fWait->show();
        QCoreApplication::processEvents();
    }
    if (session->m_sIP.size() <= 1) {
        stop(QStringLiteral("服务器配置不对,请重新配置"));
        return false;
    }
    // With no extended client, the main client is given a synchronous connect with 10000 as its
    // limit.
    const bool connected = ex ? ex->CheckConnected()
                              : (mainClient() && mainClient()->SyncConnected(10000));
    if (!connected) {
        stop(QStringLiteral("服务器【") + session->m_sIP + QLatin1Char(':') +
             QString::number(m_iPort) +
             QStringLiteral("】连接失败。请确认\n 1.IP或端口是否正确?\n 2.服务器是否己启动\n "
                            "3.网络是否已连通"));
        return false;
    }
    // The lock screen unlocks only the user who locked it.
    const QString code = m_isAfresh ? session->m_opterCode : edtCode->text().trimmed();
    // An empty code is refused only while the code field is enabled, which is not the case on a
    // re-login.
    if (code.isEmpty() && edtCode->isEnabled()) {
        edtCode->SetError(true, QStringLiteral("请输入用户名"));
        stop(QStringLiteral("请输入用户名"));
        edtCode->setFocus();
        return false;
    }
    // Version, application detail and workflow are loaded before the credentials are checked.
    if (!CheckClientVersion()) {
        stop(QString());
        return false;
    }
    if (!session->LoadApp_detail()) {
        stop(session->getErrMsg());
        return false;
    }
    if (ex)
        ex->m_sWorkflow = ex->GetWorkflow(QStringLiteral("sys_Workflow"));
    const QString typed = edtPasswd->text();
    // The password goes as a digest only when a remembered digest exists and the box still holds
    // exactly that; any edit makes it a typed password.
    const bool digest = !m_rememberedDigest.isEmpty() && typed == m_rememberedDigest;
    if (!session->initData(code, typed, digest)) {
        stop(session->getErrMsg());
        return false;
    }
    session->m_ShowIP = session->m_TCPName;
    writeIni(QStringLiteral("user"), QStringLiteral("HName"), session->m_TCPName, true);
    QString ybName;
    // SendPara and then LoadDBConnector must both succeed; a non-empty ybName is logged as a
    // loaded interface.
    if (ex && (!ex->SendPara(true) || !ex->LoadDBConnector(ybName))) {
        stop(QString());
        return false;
    }
    if (!ybName.isEmpty())
        SetLogByDB(QStringLiteral("加载接口【") + ybName + QStringLiteral("】"), QString(), nullptr,
                   81100000);
    lblHint->clear();
    // When remembering, the code is stored with either the remembered digest as it is or a new
    // digest of the password keyed on the login code. Otherwise both are blanked.
    if (m_isPass) {
        writeIni(QStringLiteral("user"), QStringLiteral("code"), code);
        keepSettingsPrivate(); // before the digest goes in: rewrites keep the mode
        writeIni(QStringLiteral("user"), QStringLiteral("pwd"),
                 digest ? typed : PasswordDigest(TqelParam::LoginCode(code), typed), true);
        keepSettingsPrivate();
    } else {
        writeIni(QStringLiteral("user"), QStringLiteral("code"), QString());
        writeIni(QStringLiteral("user"), QStringLiteral("pwd"), QString());
    }
    m_isOK = true;
    // The caches reload and the main client is marked logged in before close ends the modal loop.
    if (TDM *dm = GetDM()) {
        dm->LoadSQLCache(QStringLiteral("DataDict"), QString());
        dm->LoadSQLCache(QStringLiteral("CodeDetail"), QString());
    }
    if (TkivTCPClient *c = mainClient())
        c->QelLogined = true;
    close();
    return true;
}

void TfmLogin::lbVersDblClick()
{
    // Service access unlocks the server field.
    if (IsServiceAccess(edtPasswd->text(), QDate::currentDate()))
        edtIP->setEnabled(true);
}

void TfmLogin::Image2DblClick()
{
    // Acts only on a first login with the server field locked. It toggles between the Host01 and
    // Host02 entries in Proxy, changing the label and title. The session address is cleared first,
    // so an entry that does not parse leaves no server, and imgOKClick then refuses.
    if (!edtCode->isEnabled() || edtIP->isEnabled())
        return;
    TqelParam *session = GetQelParam();
    session->m_sIP.clear();
    session->m_iPort = 0;
    if (m_sInOutVers == QStringLiteral("Host01")) {
        m_sInOutVers = QStringLiteral("Host02");
        showVersion(false);
        SetProgramTitle(QStringLiteral("Qelvan医院管理软件"));
    } else {
        m_sInOutVers = QStringLiteral("Host01");
        showVersion(true);
        SetProgramTitle(QStringLiteral("Qelvan医院管理软件:"));
    }
    THostEntry e;
    if (!ParseHostEntry(readIni(QStringLiteral("Proxy"), m_sInOutVers, true), e))
        return;
    session->m_sIP = e.address;
    session->m_iPort = e.port.trimmed().toInt();
    if (TDM *dm = GetDM())
        dm->ReadChangeServer(true);
    m_iPort = session->m_iPort;
    if (TkivTCPClient *c = mainClient())
        c->SetHostPort(session->m_sIP, static_cast<quint16>(session->m_iPort));
    lbVers->repaint();
}

bool TfmLogin::eventFilter(QObject *watched, QEvent *e)
{
    // Until the labels exist, events go straight to the base filter.
    if (!watched || !Image1 || !Image2)
        return TQelForm::eventFilter(watched, e);
    if (watched == edtPasswd && e->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(e);
        // Enter or Return with no modifier other than keypad logs in.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            imgOKClick();
            return true;
        }
    }
    // On left release the labels act as buttons: OK logs in, Exit cancels, and the box or its mark
    // toggles remember.
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(e)->button() ==
                                                        Qt::LeftButton) {
        if (watched == imgOK) {
            imgOKClick();
            return true;
        }
        if (watched == imgExit) {
            m_isOK = false;
            close();
            return true;
        }
        if (watched == imgPass || watched == imgPassCK) {
            SetRemember(!m_isPass);
            return true;
        }
    }
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (watched == lbVers) {
            lbVersDblClick();
            return true;
        }
        if (watched == Image2) {
            Image2DblClick();
            return true;
        }
    }
    // Press and move on the background are passed on so the frameless form can be dragged.
    if (watched == Image1 && (e->type() == QEvent::MouseButtonPress ||
                              e->type() == QEvent::MouseMove)) {
        auto *m = static_cast<QMouseEvent *>(e);
        if (e->type() == QEvent::MouseButtonPress)
            mousePressEvent(m);
        else
            mouseMoveEvent(m);
        return true;
    }
    return TQelForm::eventFilter(watched, e);
}

void TfmLogin::mousePressEvent(QMouseEvent *e)
{
    // Drags start only in the top 70 pixels; the cursor's offset from the frame corner is kept so
    // the form moves with it.
    m_dragging = e->button() == Qt::LeftButton && e->position().y() < 70;
    m_dragFrom = e->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TfmLogin::mouseMoveEvent(QMouseEvent *e)
{
    if (m_dragging && (e->buttons() & Qt::LeftButton))
        move(e->globalPosition().toPoint() - m_dragFrom);
}

bool ShowLogin(QWidget *owner, TfSplash *splash, bool isAfresh)
{
    // A second call while one is open returns false at once. The form lives in its own scope, so
    // it is destroyed before the flag resets. A failed or cancelled login fires termination on the
    // extended client.
    if (g_loginOpen)
        return false;
    g_loginOpen = true;
    bool ok = false;
    {
        TfmLogin fm(owner);
        fm.fWait = splash;
        fm.initSkin();
        ok = fm.fmShow(isAfresh);
    }
    g_loginOpen = false;
    if (!ok)
        if (TTCPClientEx *ex = clientEx())
            ex->FireTerminate();
    return ok;
}

void InstallLoginHooks(TfHisMain *main)
{
    if (!main)
        return;
    // This hook never passes a splash, so imgOKClick skips the wait screen.
    main->OnShowLogin = [](QWidget *mainWindow, bool isAfresh) {
        return ShowLogin(mainWindow, nullptr, isAfresh);
    };
}
