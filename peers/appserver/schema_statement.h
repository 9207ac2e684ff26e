#pragma once
// What the rules of a client's connection need to know of a CREATE TABLE or ALTER TABLE
// beyond what SQLite's authorizer tells: which way an ALTER TABLE changes its table (the
// authorizer names only the table), and the functions a column's DEFAULT calls (SQLite keeps
// a DEFAULT and runs it at each insert without asking the authorizer). Read from SQLite's text
// of the statement (after the dialect), up to its end.

#include <QByteArray>
#include <QSet>

namespace qel::appserver
{

struct SchemaStatement {
    enum class Alter {
        None,         // not an ALTER TABLE, or no text to read
        Add,          // ADD [COLUMN]
        RenameTable,  // RENAME TO
        RenameColumn, // RENAME [COLUMN] ... TO
        DropColumn,   // DROP [COLUMN]
        Other,        // anything else SQLite might take
    };
    Alter alter = Alter::None;
    QByteArray renamedTo; // RENAME TO: the new name, unquoted, lower case
    // ADD with a CHECK or a computed column: an expression SQLite keeps and runs later.
    bool keepsExpression = false;
    // The functions every DEFAULT ( ... ) of the statement calls, lower case.
    QSet<QByteArray> defaultCalls;
    // The tokens looked at: each once, so the reading takes time in step with the text.
    qsizetype tokens = 0;
};

// sql may be null (a statement SQLite prepares again by itself): nothing is read then.
// Reads the text once, whatever it holds.
SchemaStatement ReadSchemaStatement(const char *sql, int bytes);

// Whether the first statement of sql is a CREATE or an ALTER, the only ones SQLite asks the
// authorizer about a table's making or change for: worth reading before it is prepared.
bool MayDefineTable(const char *sql, int bytes);

} // namespace qel::appserver
