/*
 * Drives two card devices through the process-wide connector list: a member-card writer under id
 * "2100" and an identity-card reader under id "2102". Each public function first gets an opened
 * connector from openConnector, then clears its parameters, calls one operation and parses the
 * answer with TQelResolve. WriteMemberCard checks the write ability before it touches the card.
 * ReadIdCard turns the first answer record into a TIdCard, or leaves it unread.
 */
#include "modules/master/people/widgets/card_connectors.h"

#include "core/text/qel_resolve.h"
#include "framework/connector.h"
#include "modules/shared/baseforms/read_card.h"
#include "platform/vcl/sysutils.h"

namespace qel::people
{

namespace
{
constexpr int kReadOperation = 10;
constexpr int kWriteOperation = 11;
constexpr int kAbilityOperation = 12;

// Returns null unless the lookup reports found as 0 and the library opens; the use type is the
// row's "类型" parsed by StrToIntDef, so a non-numeric value falls back to defaultType.
TConnector *openConnector(const QString &id, int defaultType)
{
    int found = -1;
    TConnector *c = TConnectorList::GetInstance()->GetConnector(id, found);
    if (!c || found != 0)
        return nullptr;
    if (!c->OpenDll(StrToIntDef(c->GetValue(QStringLiteral("类型")), defaultType)))
        return nullptr;
    return c;
}

// At most n characters, never half of a character outside the BMP.
QString bounded(const QString &text, int n)
{
    // Length counts UTF-16 units after trimming, so a name of 26 units whose 25th is a high
    // surrogate comes back as 24 units.
    QString t = text.trimmed().left(n);
    if (!t.isEmpty() && t.back().isHighSurrogate())
        t.chop(1);
    return t;
}
bool canWrite(TConnector *c)
{
    // Cleared so that parameters from an earlier call on this shared connector are not sent with
    // the ability query.
    c->clearParam();
    if (c->Connectors(kAbilityOperation, QString()) < 0)
        return false;
    TQelResolve ability;
    ability.init(c->GetResult());
    // Only the first record counts, and only an "iswrite" that is exactly "1" after trimming.
    return ability.next() && ability.getValue(QStringLiteral("iswrite")).trimmed() == u"1";
}
} // namespace

bool ReaderCanWrite()
{
    TConnector *c = openConnector(QStringLiteral("2100"), 1);
    return c && canWrite(c);
}

TCardWrite WriteMemberCard(
    const QString &patientId, const QString &cardNo, TfReadCard *reader,
    const std::function<bool(const QString &readCard, const QString &readPatient)> &ask)
{
    TConnector *c = openConnector(QStringLiteral("2100"), 1);
    if (!c)
        return TCardWrite::NoReader;
    if (!canWrite(c))
        return TCardWrite::CannotWrite;
    // With no reader, or a read that fails, the comparison is skipped and the write goes ahead.
    if (reader && reader->ReadCard(false)) {
        const QString readCard = reader->GetValue(QStringLiteral("CardNO")).trimmed();
        const QString readPatient = reader->GetValue(QStringLiteral("patientid")).trimmed();
        // Empty values read from the card never count as different, so a card holding only "A1"
        // takes "A1" for any patient without a question.
        const bool other = (!readCard.isEmpty() && readCard != cardNo.trimmed()) ||
                           (!readPatient.isEmpty() && readPatient != patientId.trimmed());
        if (other && !(ask && ask(readCard, readPatient)))
            return TCardWrite::Declined;
    }
    c->clearParam();
    c->AddParam(QStringLiteral("patientid"), patientId.trimmed());
    c->AddParam(QStringLiteral("CardNO"), cardNo.trimmed());
    // An answer of 0 counts as Failed, like a negative one.
    return c->Connectors(kWriteOperation, QString()) > 0 ? TCardWrite::Written
                                                         : TCardWrite::Failed;
}

TIdCard ReadIdCard()
{
    TIdCard card;
    TConnector *c = openConnector(QStringLiteral("2102"), 2);
    if (!c)
        return card;
    c->clearParam();
    // Every early return leaves read false, and only the birthday check sets error.
    if (c->Connectors(kReadOperation, QString()) <= 0)
        return card;
    TQelResolve answer;
    // Values stay as read (an identity number's final "X"); keys compare without case.
    answer.init(c->GetResult());
    if (!answer.next())
        return card;
    const QString birthday = answer.getValue(QStringLiteral("birthday")).trimmed();
    // The birthday must be eight digits: "19800131" gives 1980-01-31, while "1980131" is invalid.
    card.birthday = QDate::fromString(birthday, QStringLiteral("yyyyMMdd"));
    if (!card.birthday.isValid()) {
        card.error = QStringLiteral("身份证出生日期有误：") + birthday.left(20);
        return card;
    }
    // Bounded to the record's columns; the windows quote them like typed text.
    card.name = bounded(answer.getValue(QStringLiteral("name")), 25);
    // Any other value, including an empty one, becomes "2".
    card.sex = answer.getValue(QStringLiteral("sex")).trimmed() == u"男" ? QStringLiteral("1")
                                                                         : QStringLiteral("2");
    card.nation = bounded(answer.getValue(QStringLiteral("nation")), 10);
    card.homeaddr = bounded(answer.getValue(QStringLiteral("homeaddr")), 50);
    card.idCard = bounded(answer.getValue(QStringLiteral("idcard")), 18);
    card.read = true;
    return card;
}

} // namespace qel::people
