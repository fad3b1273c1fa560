#pragma once
// The failures of the SQLite engine as the program numbers and words them,
// told apart by the engine's own result codes.
#include "platform/Database.h"

#include <QString>
#include <QStringView>

namespace vorn::platform {

// Where a failure happened, named in its description when known.
struct LugarErro {
    QString ficheiro; // the database file, as the operator writes paths
    QString tabela;   // the table the statement names first
};

// The program's number of an engine failure from its result code (extended,
// as the connections report it, or primary):
//   BUSY, LOCKED 3045; READONLY, CANTOPEN, PERM 3051; IOERR, FULL 3043;
//   CORRUPT, NOTADB 3343; CONSTRAINT_UNIQUE, CONSTRAINT_PRIMARYKEY 3022;
//   CONSTRAINT_NOTNULL 3314; anything else 3000.
// Where the code does not tell, the fixed form of the engine's message does:
// under the generic SQLITE_ERROR, which the engine gives a missing table, a
// missing column and a syntax error alike, "no such table" 3078, "no such
// column" 3265, "syntax error" or "incomplete input" 3075; under a bare
// SQLITE_CONSTRAINT, "UNIQUE constraint failed" 3022 and "NOT NULL
// constraint failed" 3314; and the engine's own words for one of the codes
// above ("database disk image is malformed"), which a function relays under
// SQLITE_ERROR, count as that code. A failure without any code (0) is
// numbered by what its message says, its only witness.
int numeroErroSqlite(int codigo, QStringView mensagem);

// The failure with its number and description: the engine's message kept
// where it says more than the number, the file and the table named where
// they are known.
DbError erroSqlite(int codigo, const QString& mensagem, const LugarErro& lugar = {});

} // namespace vorn::platform
