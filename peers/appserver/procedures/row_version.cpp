/*
 * Registers f_varbin2hexstr, which renders a byte value as upper-case hexadecimal. A value that is
 * not bytes is first taken as its UTF-8 text, so "AB" gives "4142".
 */
#include "peers/appserver/procedures/row_version.h"

#include "peers/appserver/procedure_registry.h"

namespace qel::appserver
{

void RegisterRowVersionFunctions(ProcedureRegistry &registry)
{
    registry.addFunction(QStringLiteral("f_varbin2hexstr"), 1, [](const QVariantList &args) {
        const QVariant &v = args.value(0);
        if (!v.isValid() || v.isNull())
            return QVariant();
        const QByteArray bytes =
            v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        return QVariant(QString::fromLatin1(bytes.toHex().toUpper()));
    });
}

} // namespace qel::appserver
