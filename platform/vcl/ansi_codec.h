#pragma once
// The workstation's Windows ANSI code page: every text that goes on the wire or into
// the system's own files passes through here. Default CP936 (GBK); one setting per
// site. Characters the code page cannot hold become "?"; no byte-order mark is written.

#include <QByteArray>
#include <QString>

namespace qel::ansi {

// iconv name of the code page in use ("CP936" unless changed).
QByteArray codePage();
// Answers false (and keeps the old one) when iconv does not know the name. Also sets
// the currency sign of "%m" (platform/vcl/format.h) to one the code page holds.
bool setCodePage(const QByteArray &name);
// The site setting: an empty value keeps the code page; answers false for a name iconv
// does not know. The environment variable QEL_CODEPAGE is applied at start-up; the
// client applies "CodePage" of its settings file's [LocalParam] when the session starts.
bool applyCodePageSetting(const QString &value);

QByteArray encode(const QString &text);
// *lossless: the bytes decode back to the same text (nothing became "?" or another
// character).
QByteArray encode(QStringView text, bool *lossless);
// Bytes that are not valid in the code page become "?".
QString decode(const QByteArray &bytes);
QString decode(const char *data, qsizetype size);

// Bytes a file declares to be in another code page (an iconv name such as "CP1251"), as RTF
// does per font. A reader makes one decoder for each code page it meets and decodes every
// piece through it, so the converter is opened once. An empty name, or one iconv does not
// know, reads in the code page in use; bytes that are not valid become "?". One thread at a
// time.
class CodePageDecoder
{
public:
    explicit CodePageDecoder(const QByteArray &codePageName);
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder &) = delete;
    CodePageDecoder &operator=(const CodePageDecoder &) = delete;

    // True when iconv can convert from the named code page.
    bool known() const;
    QString decode(const char *data, qsizetype size);

private:
    QByteArray m_name;
    void *m_cd;            // the iconv converter; (void*)-1 when there is none
    int m_generation = -1; // the code page in use when m_isInUse was judged
    bool m_isInUse = false;
};

// The same in pieces, for writers that place the bytes themselves: the byte length (with
// *lossless as encode answers it), then exactly that many bytes written to dst.
qsizetype encodedLength(QStringView text, bool *lossless);
void encodeInto(QStringView text, char *dst);
// Decodes into dst, which has room for `size` units; answers the units written, or -1
// when the text would not fit there (then use decode).
qsizetype decodeInto(const char *data, qsizetype size, char16_t *dst);

// Byte length of the text once encoded.
qsizetype byteLength(const QString &text);
// The longest start of the text that encodes to at most `bytes` bytes; a character whose
// bytes would not all fit is left out whole.
QString leftBytes(const QString &text, qsizetype bytes);

}  // namespace qel::ansi
