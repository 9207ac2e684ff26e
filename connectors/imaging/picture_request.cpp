#include "connectors/imaging/picture_request.h"

#include "connectors/imaging/browser_mb.h"
#include "connectors/imaging/local_path_browser.h"
#include "connectors/imaging/pacs_dm.h"
#include "connectors/imaging/tm3000_browser.h"
#include "core/system/func_manager.h"
#include "framework/connector.h"
#include "platform/vcl/ansi_codec.h"

#include <QJsonDocument>
#include <cstring>
#include <exception>
#include <memory>

void RegisterBrowsers(TQelFuncManager &manager)
{
    manager.AddTClass(QStringLiteral("天敏3000"), QString(),
                      QelClassOf<TfTM3000Browser>(QStringLiteral("TfTM3000Browser")));
    manager.AddTClass(QStringLiteral("本地目录"), QString(),
                      QelClassOf<TfLocalPathBrowser>(QStringLiteral("TfLocalPathBrowser")));
}

int RunPictureRequest(TPacsDM &dm, const QString &input, QString &text)
{
    text.clear();
    const QJsonDocument doc = QJsonDocument::fromJson(input.toUtf8());
    const QJsonObject request = doc.isObject() ? doc.object() : QJsonObject();
    dm.Log(QStringLiteral("传入参数: ") + input);
    const QString name = request.value(QStringLiteral("PacsName")).toString();
    std::unique_ptr<QObject> made(name.isEmpty() ? nullptr
                                                 : dm.QelFuncManager1->CreateTClass(name));
    auto *browser = qobject_cast<TQelBrowserMB *>(made.get());
    if (!browser) {
        dm.Log(QStringLiteral("没找到接口【") + name + QStringLiteral("】，请联系供应商"), true);
        return -1;
    }
    text = browser->GetPacsPic(request);
    return 1;
}

int ServeConnectors(TPacsDM &dm, int ConnectNO, const char *input, char *output)
{
    if (ConnectNO != 10 || !output)
        return -10;
    output[0] = '\0';
    int result = -10;
    try {
        const size_t length = input ? strnlen(input, ConnectorBufferSize) : 0;
        if (length >= size_t(ConnectorBufferSize)) {
            dm.Log(QStringLiteral("传入参数没有在%1字节内结束").arg(ConnectorBufferSize));
            return -10;
        }
        QString text;
        result = RunPictureRequest(dm, qel::ansi::decode(input, qsizetype(length)), text);
        if (result == 1)
            dm.ShowHint(QString());
        const QByteArray bytes = qel::ansi::encode(text);
        if (bytes.size() >= ConnectorBufferSize) {
            dm.Log(QStringLiteral("返回内容%1字节，超过接口的%2字节，未返回")
                       .arg(bytes.size() + 1)
                       .arg(ConnectorBufferSize));
            return -10;
        }
        memcpy(output, bytes.constData(), size_t(bytes.size()));
        output[bytes.size()] = '\0';
    } catch (const std::exception &e) {
        output[0] = '\0';
        dm.Log(QStringLiteral("打开DLL(openDll)时出错: ") + QString::fromLocal8Bit(e.what()), true);
    } catch (...) {
        output[0] = '\0';
        dm.Log(QStringLiteral("打开DLL(openDll)时出错: 未知错误"), true);
    }
    return result;
}
