// libFuzzer target for the ADTG reader: any input must decode or fail cleanly; what
// decodes must encode again and decode to the same shape, and read into a data set with
// every cell as its field reads as text.
#include "core/data/qel_data_set.h"
#include "core/data/recordset_row_field.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/adtg.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
// The reader logs notes (ignored trailing bytes, prefix rule); keep the run quiet.
[[maybe_unused]] const bool quiet = [] {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return true;
}();
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto shared = std::make_shared<TRecordset>();
    TRecordset &rs = *shared;
    QString error;
    qel::adtg::ReadOptions options;
    options.maxDecodedBytes = 16 << 20;
    if (!qel::adtg::Read(reinterpret_cast<const char *>(data), qsizetype(size), rs, error,
                         options)) {
        if (error.isEmpty() || rs.Active())
            abort();
        return 0;
    }
    {
        TADOQuery query;
        query.setRecordset(shared);
        TQelDataSet ds;
        ds.setADOQuery(&query, true);
        if (ds.getRecordCount() != rs.RecordCount())
            abort();
        for (int i = 0; i < std::min(rs.RecordCount(), 16); ++i)
            for (int col = 0; col < rs.FieldCount(); ++col)
                if (ds.getValue(col, QString(), i) !=
                    TQelDataSet::getValueByField(TRecordsetRowField(rs, rs.PhysicalRow(i), col),
                                                 QString()))
                    abort();
    }
    QByteArray again;
    if (!qel::adtg::Write(rs, again, error))
        return 0; // e.g. a date the writer cannot express
    TRecordset back;
    if (!qel::adtg::Read(again, back, error) || back.FieldCount() != rs.FieldCount() ||
        back.RecordCount() != rs.RecordCount())
        abort();
    return 0;
}
