// The card connectors' calling sequence on the test connector library, scripted to act as
// the card reader-writer (2100) and the identity-card reader (2102).

#include "core/session/qel_ini.h"
#include "framework/connector.h"
#include "framework/tcp_client_ex.h"
#include "modules/shared/baseforms/read_card.h"
#include "modules/master/people/widgets/card_connectors.h"
#include "platform/vcl/ansi_codec.h"
#include "tests/support/module_fixture.h"

using namespace qel::people;
using qelinpatienttest::FakeConnectorLib;
using qelinpatienttest::ModuleWindowTest;

namespace
{
// Fixture that lists both connectors in the user ini, loads the connector library through the
// session's client and then builds the fake library whose script and call log each test drives.
class CardConnectorTest : public ModuleWindowTest
{
protected:
    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        // If the base setup failed fatally, the session and client cannot be relied on, so the
        // rest of the setup is skipped.
        if (HasFatalFailure())
            return;
        // The connector list is written before loading so that the loader sees both 2100 and 2102.
        session->qelIni()->writeIni(QStringLiteral("user"), QStringLiteral("Connector"),
                                    QStringLiteral("2100,2102"), true);
        TTCPClientEx ex;
        ex.setTCPClient(client.get());
        QString loaded;
        ASSERT_TRUE(ex.LoadDBConnector(loaded));
        fake = std::make_unique<FakeConnectorLib>();
        ASSERT_TRUE(fake->loaded());
        // Clears the calls and script left over from loading, so each test's log holds only its
        // own calls.
        fake->reset();
    }
    void TearDown() override
    {
        // Teardown runs in this order: the fake goes first, then the connector list instance, then
        // the base window.
        fake.reset();
        TConnectorList::ReleaseInstance();
        ModuleWindowTest::TearDown();
    }
    // Scripts the library; Chinese travels in the ANSI code page as a real library's does.
    void script(const QString &text) { fake->script(qel::ansi::encode(text).constData()); }
    QString calls() const { return QString::fromLocal8Bit(fake->calls()); }
    std::unique_ptr<FakeConnectorLib> fake;
};
} // namespace

TEST_F(CardConnectorTest, WritingACardChecksTheReaderAndAsksBeforeOverwriting)
{
    // Scripts call 10 to return card HY0999 of patient 7002. That is not the 7003/HY3000 pair
    // being written, so any case that reaches the read must ask before overwriting.
    const QString reads = QStringLiteral("reply.10=CardNO:HY0999,patientid:7002\nConnectors.10=1\n");
    // `yes` is what the question callback answers, `asked` is how many questions are expected, and
    // `writes` says whether call 11 must carry the write payload.
    struct Case {
        const char *name;
        QString script;
        bool yes;
        TCardWrite result;
        int asked;
        bool writes;
    } cases[] = {
        {"reader cannot write", QStringLiteral("reply.12=iswrite:0\nConnectors.12=0"), true,
         TCardWrite::CannotWrite, 0, false},
        {"abilities refused", QStringLiteral("reply.12=iswrite:1\nConnectors.12=-1"), true,
         TCardWrite::CannotWrite, 0, false},
        {"another patient's card, No", QStringLiteral("reply.12=iswrite:1\n") + reads, false,
         TCardWrite::Declined, 1, false},
        {"another patient's card, Yes",
         QStringLiteral("reply.12=iswrite:1\nConnectors.11=1\n") + reads, true,
         TCardWrite::Written, 1, true},
        {"the same card: no question",
         QStringLiteral("reply.12=iswrite:1\nConnectors.11=1\nreply.10=CardNO:HY3000,"
                        "patientid:7003\nConnectors.10=1"),
         false, TCardWrite::Written, 0, true},
        {"written card refused", QStringLiteral("reply.12=iswrite:1\nConnectors.11=0"), true,
         TCardWrite::Failed, 0, true},
    };
    for (const Case &c : cases) {
        // Resetting per case keeps one case's script and call log out of the next.
        fake->reset();
        script(c.script);
        TfReadCard reader;
        QStringList asked;
        // The callback records each card/patient pair it is asked about and returns the case's
        // answer.
        const TCardWrite result = WriteMemberCard(
            QStringLiteral("7003"), QStringLiteral("HY3000"), &reader,
            [&](const QString &card, const QString &patient) {
                asked << card + QLatin1Char('/') + patient;
                return c.yes;
            });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(asked.size(), c.asked) << c.name;
        // For the other-patient cases the one question names the card read back, so it is
        // "HY0999/7002".
        if (c.asked) {
            EXPECT_EQ(asked.value(0), QStringLiteral("HY0999/7002")) << c.name;
        }
        // Every case makes call 12 first, including the cases that then stop with CannotWrite.
        EXPECT_TRUE(calls().contains(QStringLiteral("Connectors:12:"))) << c.name;
        // In "written card refused" call 11 is made with the payload but answers 0, so the result
        // is Failed while `writes` is still true.
        EXPECT_EQ(calls().contains(QStringLiteral("Connectors:11:patientid:7003, cardno:HY3000")),
                  c.writes)
            << c.name << "\n" << calls().toStdString();
    }
}

TEST_F(CardConnectorTest, IdentityCardFieldsAreReadAsTheyCame)
{
    // Sex is expected as the code "1" for 男 and "2" for 女. A nation or ID number the reply lacks
    // comes back empty.
    struct Case {
        const char *name;
        QString script;
        bool read;
        const char *sex, *nation, *idCard;
        QDate birthday;
    } cases[] = {
        {"male, final X kept",
         QStringLiteral("Connectors.10=1\nreply.10=Name:张三,SEX:男,Nation:汉族,Birthday:19900307,"
                        "HomeAddr:北京,IDCard:11010119900307123X"),
         true, "1", "汉族", "11010119900307123X", QDate(1990, 3, 7)},
        {"female", QStringLiteral("Connectors.10=1\nreply.10=name:李丽,sex:女,birthday:20010101"),
         true, "2", "", "", QDate(2001, 1, 1)},
        {"a birthday that is no date stops",
         QStringLiteral("Connectors.10=1\nreply.10=name:王五,sex:男,birthday:19901399"), false, "",
         "", "", QDate()},
        {"nothing read", QStringLiteral("Connectors.10=0\nreply.10=name:王五,birthday:19900101"),
         false, "", "", "", QDate()},
    };
    for (const Case &c : cases) {
        fake->reset();
        script(c.script);
        const TIdCard card = ReadIdCard();
        EXPECT_EQ(card.read, c.read) << c.name;
        // After a failed read only `read` is checked. The other fields are left unasserted.
        if (!c.read)
            continue;
        EXPECT_EQ(card.sex, QString::fromLatin1(c.sex)) << c.name;
        EXPECT_EQ(card.nation, QString::fromUtf8(c.nation)) << c.name;
        EXPECT_EQ(card.idCard, QString::fromLatin1(c.idCard)) << c.name;
        EXPECT_EQ(card.birthday, c.birthday) << c.name;
    }
    // The log must show openDll:2 somewhere across the cases.
    EXPECT_TRUE(calls().contains(QStringLiteral("openDll:2\n"))) << calls().toStdString();

    // A nation outside the BMP comes through as text on a site whose code page holds it,
    // and bounding never splits it.
    const QByteArray sitePage = qel::ansi::codePage();
    // GB18030 can encode U+20000, which is outside the BMP, so that character reaches the library
    // as text.
    ASSERT_TRUE(qel::ansi::setCodePage("GB18030"));
    const QString rare = QString::fromUcs4(U"\U00020000");
    // In GB18030 each 汉 takes 2 bytes and U+20000 takes 4. In the second pair, 18 bytes of 汉 are
    // followed by the 4-byte character, and the bound drops that character whole instead of
    // keeping part of it.
    for (const auto &[sent, kept] :
         {std::pair{rare + QStringLiteral("族"), rare + QStringLiteral("族")},
          std::pair{QString(9, u'汉') + rare, QString(9, u'汉')}}) {
        fake->reset();
        script(QStringLiteral("Connectors.10=1\nreply.10=name:赵六,birthday:19900307,nation:") +
               sent);
        EXPECT_EQ(ReadIdCard().nation, kept);
    }
    // Puts back the code page the site had before this block.
    qel::ansi::setCodePage(sitePage);

    // A 3000-byte answer is read to its first 2048 bytes, and every field to its column.
    fake->reset();
    // The name is cut to 25 characters and the home address to 50. The idcard field begins only
    // after the 3000 x's, well past the first 2048 bytes.
    script(QStringLiteral("Connectors.10=1\nreply.10=name:") + QString(40, u'名') +
           QStringLiteral(",birthday:19900307,homeaddr:") + QString(3000, u'x') +
           QStringLiteral(",idcard:110101199003071234"));
    const TIdCard card = ReadIdCard();
    ASSERT_TRUE(card.read);
    EXPECT_EQ(card.name, QString(25, u'名'));
    EXPECT_EQ(card.homeaddr, QString(50, u'x'));
    EXPECT_TRUE(card.idCard.isEmpty()); // beyond the 2048 bytes
}
