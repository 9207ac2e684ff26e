// Record texts and at-key texts arrive in server messages and settings files: reading
// any text must end without a crash, and what addQelValue writes must read back.
#include "core/text/qel_resolve.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TQelResolve r;
    r.init(text, size % 2 == 0);
    for (int records = 0; r.next() && records < 10000; ++records) {
        for (int i = 0; i < r.getQelDataSize(); ++i)
            r.getValue(r.getName(i));
    }

    const QString key = text.left(8);
    (void)TQelResolve::getQelValue(text, key);
    QString atKey = text;
    TQelResolve::delQelValue(atKey, key);
    const QString value = text.mid(8);
    TQelResolve::setQelValue(atKey, key, value);

    // A value written into a fresh at-key text reads back as it was (keys are plain
    // words, and values holding entity texts or nothing read differently by design).
    bool plainKey = !key.isEmpty();
    for (QChar c : key)
        plainKey = plainKey && c.unicode() > ' ' && c != QLatin1Char(':') &&
                   c != QLatin1Char(',') && c != QLatin1Char('@');
    if (plainKey && !value.isEmpty() && !value.contains(QLatin1String("&#"))) {
        QString fresh;
        TQelResolve::setQelValue(fresh, key, value);
        if (TQelResolve::getQelValue(fresh, key) != value)
            abort();
    }
    return 0;
}
