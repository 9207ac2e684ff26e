#pragma once
// The card connectors' calling sequence for the patient and card windows: take the
// connector by id from the process-wide list (not loaded: the device step is skipped),
// open it for its use type (the row's "类型"), set the parameters, call, read the answer.
//
// Writing a member card (connector 2100): operation 12 must answer 0 or more with "iswrite"
// "1"; the card in the reader is read through TfReadCard (operation 10); a card that
// carries another card number or patient goes on only when the caller's question answers
// yes; then operation 11 with "patientid" and "CardNO", written when it answers above 0.
//
// Reading an identity card (connector 2102): operation 10; an answer of 0 or less changes
// nothing. The answer (at most 2048 bytes, as the connector reads it) is
// read as a key:value record: keys compare without case, values stay as read, bounded to
// their columns and later quoted like typed text.

#include <QDate>
#include <QString>
#include <functional>

class TfReadCard;

namespace qel::people
{

enum class TCardWrite { NoReader, CannotWrite, Declined, Written, Failed };

// True when connector 2100 is loaded, opens, and its operation 12 answers "iswrite" "1".
bool ReaderCanWrite();

// ask: the caller's overwrite question, given the card number and patient id read from the
// reader; unset means no. reader: the caller's card dialog.
TCardWrite WriteMemberCard(
    const QString &patientId, const QString &cardNo, TfReadCard *reader,
    const std::function<bool(const QString &readCard, const QString &readPatient)> &ask);

struct TIdCard {
    bool read = false; // false: nothing read, the window stays as it was
    QString name;
    QString sex;       // "1" for "男", else "2"
    QString nation;    // as read
    QDate birthday;
    QString homeaddr;
    QString idCard;
    QString error;     // why a read answer was refused (a birthday that is no date)
};

TIdCard ReadIdCard();

} // namespace qel::people
