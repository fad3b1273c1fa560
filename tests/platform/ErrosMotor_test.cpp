#include "platform/ErrosMotor.h"

#include "support/ImprimeQt.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace vorn::platform;

namespace {

// The engine's result code decides the number; the words of its message are
// read only where the engine gives one code to several failures.
TEST(ErrosMotor, ResultCodesGiveTheProgramsNumbers)
{
    struct Caso {
        int codigo;
        const char* mensagem;
        int numero;
    };
    const Caso casos[] = {
        {SQLITE_BUSY, "database is locked", dberro::FicheiroEmUso},
        {SQLITE_BUSY_SNAPSHOT, "", dberro::FicheiroEmUso},
        {SQLITE_LOCKED_SHAREDCACHE, "", dberro::FicheiroEmUso},
        {SQLITE_READONLY_DBMOVED, "attempt to write a readonly database", dberro::FicheiroSubstituido},
        {SQLITE_READONLY, "attempt to write a readonly database", dberro::FicheiroBloqueado},
        {SQLITE_CANTOPEN_ISDIR, "", dberro::FicheiroBloqueado},
        {SQLITE_PERM, "", dberro::FicheiroBloqueado},
        {SQLITE_IOERR_SHORT_READ, "", dberro::ErroDisco},
        {SQLITE_FULL, "", dberro::ErroDisco},
        {SQLITE_CORRUPT_INDEX, "", dberro::FormatoNaoReconhecido},
        {SQLITE_NOTADB, "", dberro::FormatoNaoReconhecido},
        {SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: t.nome", dberro::ValorDuplicado},
        {SQLITE_CONSTRAINT_PRIMARYKEY, "UNIQUE constraint failed: t.id", dberro::ValorDuplicado},
        {SQLITE_CONSTRAINT_NOTNULL, "NOT NULL constraint failed: t.nome", dberro::CampoObrigatorio},
        {SQLITE_CONSTRAINT_CHECK, "CHECK constraint failed: positivo", dberro::ErroGeral},
        {SQLITE_CONSTRAINT_FOREIGNKEY, "FOREIGN KEY constraint failed", dberro::ErroGeral},
        {SQLITE_MISMATCH, "datatype mismatch", dberro::ErroGeral},
        {SQLITE_TOOBIG, "string or blob too big", dberro::ErroGeral},
        // One code, SQLITE_ERROR, for a missing table, a missing column and a
        // syntax error: the fixed form of the message tells them apart.
        {SQLITE_ERROR, "no such table: x", dberro::TabelaNaoEncontrada},
        {SQLITE_ERROR, "no such column: x", dberro::ItemNaoEncontrado},
        {SQLITE_ERROR, "near \"SELEC\": syntax error", dberro::ErroSintaxe},
        {SQLITE_ERROR, "incomplete input", dberro::ErroSintaxe},
        {SQLITE_ERROR, "malformed JSON", dberro::ErroGeral},
        // The engine's own words for a code, relayed under SQLITE_ERROR.
        {SQLITE_ERROR, "database disk image is malformed", dberro::FormatoNaoReconhecido},
        {SQLITE_ERROR, "Database is locked", dberro::FicheiroEmUso},
        // A message that merely has the words of another failure keeps the
        // number of its own code.
        {SQLITE_CONSTRAINT_TRIGGER, "registo locked", dberro::ErroGeral},
        {SQLITE_ERROR, "database is locked by the backup", dberro::ErroGeral},
        {SQLITE_CONSTRAINT_CHECK, "UNIQUE constraint failed: t.nome", dberro::ErroGeral},
        // Words that are not the engine's, with the engine's code.
        {SQLITE_BUSY, "la base de données est verrouillée", dberro::FicheiroEmUso},
        {SQLITE_READONLY, "base de dados só de leitura", dberro::FicheiroBloqueado},
        {SQLITE_CORRUPT, "Datenbank beschädigt", dberro::FormatoNaoReconhecido},
        {SQLITE_CONSTRAINT_UNIQUE, "valor repetido em t.nome", dberro::ValorDuplicado},
        {SQLITE_CONSTRAINT_NOTNULL, "", dberro::CampoObrigatorio},
        // Without any code, the message is the only witness.
        {0, "database is locked", dberro::FicheiroEmUso},
        {0, "file is not a database", dberro::FormatoNaoReconhecido},
        {0, "", dberro::ErroGeral},
    };
    for (const Caso& c : casos) {
        const QString m = QString::fromUtf8(c.mensagem);
        EXPECT_EQ(numeroErroSqlite(c.codigo, m), c.numero) << c.codigo << ' ' << c.mensagem;
        EXPECT_EQ(erroSqlite(c.codigo, m).numero, c.numero) << c.codigo << ' ' << c.mensagem;
    }
}

// The operator reads the same words whatever language the engine spoke.
TEST(ErrosMotor, DescriptionFollowsTheCode)
{
    const LugarErro lugar{QStringLiteral("C:\\dados\\bd.sqlite"), QStringLiteral("t")};
    EXPECT_EQ(erroSqlite(SQLITE_BUSY, QStringLiteral("database is locked"), lugar).descricao,
              erroSqlite(SQLITE_BUSY, QStringLiteral("base bloqueada"), lugar).descricao);
    EXPECT_EQ(erroSqlite(SQLITE_READONLY, QString(), lugar).descricao,
              QStringLiteral("Não foi possível escrever na base de dados 'C:\\dados\\bd.sqlite' (só de leitura)."));
    // The file written moved away from its path: another one was put there.
    EXPECT_EQ(erroSqlite(SQLITE_READONLY_DBMOVED, QString(), lugar).descricao,
              QStringLiteral("A alteração não foi gravada: outro programa pôs outro ficheiro no lugar de "
                             "'C:\\dados\\bd.sqlite' enquanto ela era feita. Volte a fazê-la."));
    EXPECT_EQ(erroSqlite(SQLITE_CANTOPEN, QString(), lugar).descricao,
              QStringLiteral("Não foi possível abrir o ficheiro 'C:\\dados\\bd.sqlite' (sem permissão, ou a sua pasta "
                             "é só de leitura)."));
    EXPECT_EQ(erroSqlite(SQLITE_NOTADB, QString(), lugar).descricao,
              QStringLiteral("Formato de base de dados não reconhecido ou ficheiro danificado: "
                             "'C:\\dados\\bd.sqlite' (tabela 't')."));
    EXPECT_EQ(erroSqlite(SQLITE_ERROR, QStringLiteral("no such column: cor"), lugar).descricao,
              QStringLiteral("Item não encontrado nesta colecção: coluna 'cor' da tabela 't' (ficheiro "
                             "'C:\\dados\\bd.sqlite')."));
    EXPECT_EQ(erroSqlite(SQLITE_CONSTRAINT_TRIGGER, QStringLiteral("registo locked")).descricao,
              QStringLiteral("Erro do motor de base de dados: registo locked"));
}

} // namespace
