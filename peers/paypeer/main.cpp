// qelpaypeer: the stand-in payment peer (WeChat Pay and Alipay over HTTPS). Runs until
// Ctrl+C or SIGTERM.

#include "peers/paypeer/demo_setup.h"
#include "peers/paypeer/merchants.h"
#include "peers/paypeer/pay_peer.h"
#include "platform/vcl/stop_signals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>

using namespace qel::paypeer;

namespace
{
// Reads the file named by an option into out. An option that was not given leaves out unchanged
// and counts as success. A file that cannot be opened or is over 1 MiB prints its name to stderr
// and returns false.
bool readOption(const QCommandLineParser &p, const QCommandLineOption &o, QByteArray &out)
{
    if (!p.isSet(o))
        return true;
    QFile f(p.value(o));
    if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024) {
        std::fprintf(stderr, "qelpaypeer: cannot read %s\n", qPrintable(p.value(o)));
        return false;
    }
    out = f.readAll();
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    // The last argument 0 keeps any LC_CTYPE already in the environment. setlocale then adopts the
    // environment's character type, which is C.UTF-8 unless set otherwise.
    setenv("LC_CTYPE", "C.UTF-8", 0);
    std::setlocale(LC_CTYPE, "");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qelpaypeer"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Stand-in payment peer: WeChat Pay (version 2) and the Alipay open API gateway over "
        "HTTPS, with an order book and scenarios chosen by the payment code."));
    p.addHelpOption();
    const QCommandLineOption address(QStringLiteral("address"),
                                     QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                     QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("TCP port (default 0: a free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption cert(QStringLiteral("cert"),
                                  QStringLiteral("Server certificate (PEM, then any "
                                                 "intermediate certificates)."),
                                  QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("key"),
                                 QStringLiteral("Private key of the server certificate (PEM)."),
                                 QStringLiteral("file"));
    const QCommandLineOption ca(QStringLiteral("ca"),
                                QStringLiteral("CA certificates that issue merchants' client "
                                               "certificates (PEM); without it every "
                                               "/secapi/ call is refused."),
                                QStringLiteral("file"));
    const QCommandLineOption merchants(QStringLiteral("merchants"),
                                       QStringLiteral("Merchants file (JSON: WeChat merchants "
                                                      "and API keys, Alipay applications and "
                                                      "key files)."),
                                       QStringLiteral("file"));
    const QCommandLineOption logLevel(QStringLiteral("log-level"),
                                      QStringLiteral("error, info or debug (default info)."),
                                      QStringLiteral("level"), QStringLiteral("info"));
    const QCommandLineOption closeAfter(QStringLiteral("close-unpaid-seconds"),
                                        QStringLiteral("Unpaid orders close this long after "
                                                       "they were made (default 300)."),
                                        QStringLiteral("seconds"), QStringLiteral("300"));
    const QCommandLineOption initDemo(
        QStringLiteral("init-demo"),
        QStringLiteral("Write the demo CA, certificates, keys and merchants file into the "
                       "folder unless its merchants.json exists, then exit."),
        QStringLiteral("folder"));
    const QCommandLineOption paidOrder(
        QStringLiteral("paid-order"),
        QStringLiteral("Book an order paid before this run (repeatable): "
                       "wechat|alipay:merchant:out_trade_no:transaction_id:amount in fen."),
        QStringLiteral("order"));
    p.addOptions(
        {address, port, cert, key, ca, merchants, logLevel, closeAfter, initDemo, paidOrder});
    // QCommandLineParser::process itself prints and exits for --help and for unknown options.
    p.process(app);

    // --init-demo is handled before any other option is checked, so it needs no certificate or key
    // and never starts the peer.
    if (p.isSet(initDemo)) {
        QString error;
        if (!ensureDemoFolder(p.value(initDemo), error)) {
            std::fprintf(stderr, "qelpaypeer: %s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }

    // Exit status 2 marks a bad option value; 1 marks a file that cannot be read or a peer that
    // cannot start.
    PayPeerOptions o;
    o.address = p.value(address);
    bool ok = false;
    // "0" passes here. A number such as "70000" parses but fails the 65535 bound, and text that is
    // not a number fails ok.
    const uint portValue = p.value(port).toUInt(&ok);
    if (!ok || portValue > 65535) {
        std::fprintf(stderr, "qelpaypeer: invalid port %s\n", qPrintable(p.value(port)));
        return 2;
    }
    o.port = static_cast<quint16>(portValue);
    // The level is compared in lower case, so "DEBUG" or "Info" is accepted.
    const QString level = p.value(logLevel).toLower();
    if (level == QLatin1String("error"))
        o.logLevel = PeerLogLevel::Error;
    else if (level == QLatin1String("debug"))
        o.logLevel = PeerLogLevel::Debug;
    else if (level == QLatin1String("info"))
        o.logLevel = PeerLogLevel::Info;
    else {
        std::fprintf(stderr, "qelpaypeer: unknown log level %s\n", qPrintable(level));
        return 2;
    }
    // The time must be a whole number of at least one second, so "0" and "1.5" both exit with 2.
    o.closeUnpaidAfterSeconds = p.value(closeAfter).toLongLong(&ok);
    if (!ok || o.closeUnpaidAfterSeconds < 1) {
        std::fprintf(stderr, "qelpaypeer: invalid time %s\n", qPrintable(p.value(closeAfter)));
        return 2;
    }
    if (!p.isSet(cert) || !p.isSet(key)) {
        std::fprintf(stderr, "qelpaypeer: --cert and --key are required\n");
        return 2;
    }
    // --ca is optional: without it readOption leaves clientCaPem as it was. A certificate or key
    // file that cannot be read ends the run with 1.
    if (!readOption(p, cert, o.certificatePem) || !readOption(p, key, o.privateKeyPem) ||
        !readOption(p, ca, o.clientCaPem))
        return 1;
    if (p.isSet(merchants)) {
        QString error;
        if (!loadMerchants(p.value(merchants), o.merchants, error)) {
            std::fprintf(stderr, "qelpaypeer: %s\n", qPrintable(error));
            return 1;
        }
    }

    // Stop signals are blocked in every thread and waited for here.
    qel::StopSignals stopSignals;

    // The peer is created after StopSignals, so threads created from here on inherit the blocked
    // signal mask.
    PayPeer peer(o);
    // Each --paid-order value is five colon-separated fields. For example,
    // "alipay:app1:order7:tx7:250" books order7 for app1 as paid, 250 fen. The service name is
    // lowered first, so "WeChat" works. A wrong field count, an amount that is not a number,
    // another service, or a refusal by bookPaid (an empty number, an amount not above zero, or a
    // duplicate) exits with 2.
    for (const QString &text : p.values(paidOrder)) {
        const QStringList f = text.split(QLatin1Char(':'));
        // QStringList::value gives an empty string for a missing field, so these reads are safe
        // before the field count is checked.
        const qint64 fen = f.value(4).toLongLong(&ok);
        const QString service = f.value(0).toLower();
        if (f.size() != 5 || !ok ||
            (service != QLatin1String("wechat") && service != QLatin1String("alipay")) ||
            !peer.orders().bookPaid(service == QLatin1String("wechat") ? PayService::WeChat
                                                                       : PayService::Alipay,
                                    f.at(1), f.at(2), f.at(3), fen)) {
            std::fprintf(stderr, "qelpaypeer: invalid paid order %s\n", qPrintable(text));
            return 2;
        }
    }
    // Paid orders are already in the book when listening starts.
    if (!peer.start()) {
        std::fprintf(stderr, "qelpaypeer: %s\n", qPrintable(peer.errorString()));
        return 1;
    }
    std::fprintf(stderr, "qelpaypeer listening on %s:%u (Ctrl+C stops it)\n", qPrintable(o.address),
                 peer.port());
    // Blocks until Ctrl+C or SIGTERM arrives, then stops the peer before returning.
    stopSignals.wait();
    peer.stop();
    return 0;
}
