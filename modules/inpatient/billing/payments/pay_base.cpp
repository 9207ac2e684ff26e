/*
 * The groundwork that payment clients share: settings from an INI file, a trusted CA list,
 * merchant key files, one reusable HTTP client, and the steps that settle an order whose payment
 * ended unclear. post is the single way out to a service; it rebuilds the TLS setup on every call
 * and records, in m_lastFailure and m_lastAnswered, whether a failed request might have reached
 * the service. settleByQuery, resolveOrder and reverseUntilDone use queryOrder and reverseOrder to
 * turn an unclear order into Paid, Refunded, Closed, Reversed or Unresolved. Hooks such as
 * NonceSource, BeforeReverse, ReverseNotDone and OnQelPostData let callers supply a nonce, veto or
 * observe a reverse, and see each request body. applySettings must run before posting, so the CA
 * list and key folder are in force.
 */
#include "modules/inpatient/billing/payments/pay_base.h"

#include "platform/vcl/ini_file.h"
#include "platform/vcl/safe_path.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QSslKey>

TQelPaySettings TQelPaySettings::read(const QString &iniFile)
{
    const TIniFile ini(iniFile);
    const QString s = QStringLiteral("Payment");
    TQelPaySettings out;
    // Each value is trimmed, and a missing key gives an empty text.
    out.weChatPayHost = ini.ReadString(s, QStringLiteral("WeChatPayHost"), QString()).trimmed();
    out.alipayGateway = ini.ReadString(s, QStringLiteral("AlipayGateway"), QString()).trimmed();
    out.trustedCAFile = ini.ReadString(s, QStringLiteral("TrustedCAFile"), QString()).trimmed();
    out.alipayPublicKeyFile =
        ini.ReadString(s, QStringLiteral("AlipayPublicKeyFile"), QString()).trimmed();
    out.merchantKeyFolder =
        ini.ReadString(s, QStringLiteral("MerchantKeyFolder"), QString()).trimmed();
    return out;
}

TQelPayBase::TQelPayBase()
{
    // Creating the client here ensures post always has an m_http to copy TLS settings from.
    ResetHttp(true);
}

TQelPayBase::~TQelPayBase() = default;

bool TQelPayBase::setTrustedCAFile(const QString &path)
{
    // The old list is dropped first, so a failed load never leaves the previous CAs in use.
    m_trusted.clear();
    m_trustedBroken = false;
    if (path.isEmpty())
        return true;
    QFile f(path);
    // An unopenable file, one of 1 MiB or more, or one without any PEM certificate all give an
    // empty list. That marks the setting broken, and every post then fails without sending.
    if (f.open(QIODevice::ReadOnly) && f.size() < 1024 * 1024)
        m_trusted = QSslCertificate::fromData(f.readAll(), QSsl::Pem);
    m_trustedBroken = m_trusted.isEmpty();
    return !m_trustedBroken;
}

bool TQelPayBase::applySettings(const TQelPaySettings &settings)
{
    m_keyFolder = settings.merchantKeyFolder;
    // The key folder is applied even when the CA file fails.
    return setTrustedCAFile(settings.trustedCAFile);
}

QString TQelPayBase::KeyFilePath(const QString &name) const
{
    if (name.trimmed().isEmpty())
        return {};
    // A blank name gives an empty path; otherwise the trimmed name is resolved against the key
    // folder, or the program folder when none is set.
    return qel::path::ConfinedPath(m_keyFolder.isEmpty() ? qel::path::ProgramDir() : m_keyFolder,
                                   name.trimmed());
}

QByteArray TQelPayBase::readKeyFile(const QString &name) const
{
    const QString path = KeyFilePath(name);
    if (path.isEmpty())
        return {};
    QFile f(path);
    // Files over 1 MiB are treated like unreadable ones and give empty bytes, which later fail to
    // load as a certificate or key.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024)
        return {};
    return f.readAll();
}

void TQelPayBase::ExpectOrder(const QString &out_trade_no, Currency amount)
{
    qint64 fen = 0;
    m_expectedOrder = out_trade_no;
    // An amount that is not a whole number of fen is stored as -1, so expectedFen never returns a
    // usable sum for it.
    m_expectedFen = toFen(amount, fen) ? fen : -1;
}

qint64 TQelPayBase::expectedFen(const QString &out_trade_no) const
{
    // An empty or different order number gives -1, so only the order last registered with
    // ExpectOrder has an expected amount.
    return !out_trade_no.isEmpty() && out_trade_no == m_expectedOrder ? m_expectedFen : -1;
}

bool TQelPayBase::acceptReply(bool signOk, QString &problem)
{
    // The binding check runs only after the signature passes. Either failure leaves m_lastAnswered
    // false, while a success sets it true.
    problem = signOk ? QString() : QStringLiteral("应答签名验证失败");
    if (signOk) {
        const QString wrong = bindingProblem();
        if (!wrong.isEmpty()) {
            signOk = false;
            problem = QStringLiteral("应答与请求不符（%1）").arg(wrong);
        }
    }
    m_lastAnswered = signOk;
    return signOk;
}

TQelPayOutcome TQelPayBase::FollowUp(const QString &out_trade_no)
{
    return settleByQuery(out_trade_no, true);
}

TQelPayOutcome TQelPayBase::AskOnly(const QString &out_trade_no)
{
    return settleByQuery(out_trade_no, false);
}

bool TQelPayBase::RefundedAmount(Currency &amount) const
{
    if (m_outcome != TQelPayOutcome::Refunded || m_refundedFen < 0)
        return false;
    // This reverses toFen: 1234 fen becomes raw 123400.
    amount = Currency::fromRaw(m_refundedFen * 100);
    return true;
}

TQelPayOutcome TQelPayBase::settleByQuery(const QString &out_trade_no, bool reverseOpen)
{
    switch (queryOrder(out_trade_no)) {
    case OrderState::Paid:
        m_outcome = TQelPayOutcome::Paid;
        break;
    case OrderState::Refunded:
        m_outcome = TQelPayOutcome::Refunded;
        break;
    case OrderState::Closed:
        m_outcome = TQelPayOutcome::Closed;
        break;
    case OrderState::Open:
    case OrderState::NotPaid:
        // FollowUp reverses an order that is still open or unpaid, while AskOnly only reports it
        // as Unresolved. The result is also kept in m_outcome.
        m_outcome = reverseOpen ? reverseUntilDone(out_trade_no) : TQelPayOutcome::Unresolved;
        break;
    case OrderState::Unknown:
        m_outcome = TQelPayOutcome::Unresolved;
        break;
    }
    return m_outcome;
}

QString TQelPayBase::GetRetValue(const QString &) const
{
    return {};
}

QString TQelPayBase::GetRetTransaction_id() const
{
    return {};
}

QString TQelPayBase::GetRetStr() const
{
    return {};
}

void TQelPayBase::ResetHttp(bool force)
{
    // A new client drops its connections, its TLS setup and its last error; the fixed headers are
    // set again each time.
    if (force || !m_http) {
        m_http = std::make_unique<qel::pay::HttpClient>();
        m_http->headers = {
            {"Accept", "text/xml,text/javascript,text/html"},
            {"Accept-Encoding", "gzip, deflate"},
            {"User-Agent", "aop-sdk-java"},
            {"Cache-Control", "no-cache"},
            {"Content-Type", "application/x-www-form-urlencoded"},
            {"Accept-Language", "zh-cn"},
            {"Connection", "Keep-Alive"},
        };
    }
}

QString TQelPayBase::GetNonceStr() const
{
    if (NonceSource)
        return NonceSource();
    // Four system-random 32-bit words, each as 8 upper-case hex digits, give a 32-character nonce;
    // for example 0x1A2B becomes "00001A2B".
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString s;
    for (quint32 w : words)
        s += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0')).toUpper();
    return s;
}

QString TQelPayBase::GetLocalIP()
{
    // The first non-loopback IPv4 address in the system's enumeration order is used; with none
    // found, the loopback address is returned.
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return QStringLiteral("127.0.0.1");
}

bool TQelPayBase::toFen(Currency amount, qint64 &fen)
{
    // One fen is 100 raw units: raw 123400 gives 1234 fen, while raw 123450 is refused because it
    // splits a fen.
    if (amount.raw() % 100 != 0)
        return false;
    fen = amount.raw() / 100;
    return true;
}

bool TQelPayBase::post(const QString &url, const QByteArray &body, QByteArray &reply, bool useCert)
{
    m_intUrl = url;
    // A broken CA setting fails as NotSent, with m_lastAnswered set true, so callers treat the
    // order as never submitted rather than unclear.
    if (m_trustedBroken) {
        ResetHttp(true);
        m_http->lastError = QStringLiteral("受信任的证书颁发机构文件无法读取");
        m_http->lastFailure = m_lastFailure = PostFailure::NotSent;
        m_lastAnswered = true;
        return false;
    }
    QSslConfiguration tls = m_http->tls;
    if (!m_trusted.isEmpty())
        tls.setCaCertificates(m_trusted);
    // The certificate and key are cleared on every call, so a certificate used by an earlier post
    // never carries over to one that does not ask for it.
    tls.setLocalCertificate(QSslCertificate());
    tls.setPrivateKey(QSslKey());
    if (useCert && m_payMethod == TQelPayMethod::rpmWeChat && !m_pemFile.isEmpty() &&
        !m_keyFile.isEmpty()) {
        const QList<QSslCertificate> certs =
            QSslCertificate::fromData(readKeyFile(m_pemFile), QSsl::Pem);
        const QByteArray keyPem = readKeyFile(m_keyFile);
        const QByteArray password = m_mchId.toLatin1();
        // The key is tried as RSA and then as EC, with the merchant id as its passphrase. If
        // either file fails to load, the post still goes out without a client certificate.
        QSslKey key(keyPem, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey, password);
        if (key.isNull())
            key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey, password);
        if (!certs.isEmpty() && !key.isNull()) {
            tls.setLocalCertificate(certs.first());
            tls.setPrivateKey(key);
        }
    }
    m_http->tls = tls;
    if (OnQelPostData)
        OnQelPostData(body);
    const bool ok = qel::pay::HttpPostStream(*m_http, url, body, reply);
    m_lastFailure = m_http->lastFailure;
    // Here m_lastAnswered is true only for a failure known not to have left; after a reply it
    // stays false until acceptReply judges that reply.
    m_lastAnswered = m_lastFailure == PostFailure::NotSent;
    if (!ok) {
        const QString error = m_http->lastError;
        const QString detail = m_http->lastErrorDetail;
        // A failed post gets a fresh client, so no broken connection is reused. The error texts
        // and failure kind are copied onto the new client so callers can still read them.
        ResetHttp(true);
        m_http->lastError = error;
        m_http->lastErrorDetail = detail;
        m_http->lastFailure = m_lastFailure;
    }
    return ok;
}

TQelPayOutcome TQelPayBase::resolveOrder(const QString &out_trade_no)
{
    // Each query waits QueryIntervalMs first. Paid, Refunded and Closed end the loop; NotPaid goes
    // straight to a reverse; Open and Unknown keep polling. After QueryCount tries, or at once
    // when it is 0, the order is reversed.
    for (int i = 0; i < QueryCount; ++i) {
        qel::pay::PayPause(QueryIntervalMs);
        switch (queryOrder(out_trade_no)) {
        case OrderState::Paid:
            return TQelPayOutcome::Paid;
        case OrderState::Refunded:
            return TQelPayOutcome::Refunded;
        case OrderState::Closed:
            return TQelPayOutcome::Closed;
        case OrderState::NotPaid:
            return reverseUntilDone(out_trade_no);
        case OrderState::Open:
        case OrderState::Unknown:
            break;
        }
    }
    return reverseUntilDone(out_trade_no);
}

TQelPayOutcome TQelPayBase::reverseUntilDone(const QString &out_trade_no)
{
    // A veto from BeforeReverse ends with Unresolved without any reverse being sent and without
    // calling ReverseNotDone.
    if (BeforeReverse && !BeforeReverse(out_trade_no))
        return TQelPayOutcome::Unresolved;
    bool mayHaveGone = false; // a reverse may have reached the service unanswered
    for (int i = 0; i < ReverseAttempts; ++i) {
        // The pause comes only between attempts, not before the first one.
        if (i > 0)
            qel::pay::PayPause(ReverseIntervalMs);
        const ReverseResult result = reverseOrder(out_trade_no);
        if (result == ReverseResult::Done)
            return TQelPayOutcome::Reversed;
        // m_lastFailure is read after reverseOrder returns, so an attempt whose post ended as
        // Unknown marks the reverse as possibly received. Failed stops the retries; any other
        // result that is not Done tries again.
        mayHaveGone = mayHaveGone || m_lastFailure == PostFailure::Unknown;
        if (result == ReverseResult::Failed)
            break;
    }
    // ReverseNotDone is called only when no attempt could have reached the service; with
    // ReverseAttempts at 0, it is called at once.
    if (!mayHaveGone && ReverseNotDone)
        ReverseNotDone(out_trade_no);
    return TQelPayOutcome::Unresolved;
}
