// The readers of payment service replies and of framed JSON streams: the WeChat Pay XML
// reader, the Alipay reply reader (the signed member found in the reply text) and the frame
// splitter. The first byte picks the reader.

#include "modules/inpatient/billing/payments/alipay.h"
#include "modules/inpatient/billing/payments/http_public.h"
#include "modules/inpatient/billing/payments/wechat_pay.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray body(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0: {
        TQelParams params;
        QString error;
        ParseWeChatXml(body, params, error);
        WeChatSign(params, "key", false);
        break;
    }
    case 1: {
        QByteArray raw;
        QString sign;
        QString error;
        if (ReadAlipayReply(body, QStringLiteral("alipay_trade_pay_response"), raw, sign, error) &&
            raw.size() > body.size())
            __builtin_trap();
        break;
    }
    default: {
        QByteArray data2 = body;
        QJsonObject object;
        if (TkivHttpPublic::GetBinData(object, data2) && data2.size() > body.size())
            __builtin_trap();
        QByteArray json;
        QByteArray data3 = body;
        TkivHttpPublic::GetBinData(json, data3);
        break;
    }
    }
    return 0;
}
