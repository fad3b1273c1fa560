/*
 * Turns a failure of the SQLite engine, its result code (zero when none is known) and its message,
 * into the program's Jet-like error number and a Portuguese description. numeroErroSqlite first
 * settles the code the failure stands for, taking it from the message when the code is zero or
 * when a generic SQLITE_ERROR carries the engine's own words for another code. It then maps the
 * named constraint codes exactly and the rest by their primary code. erroSqlite builds on that
 * number, adding the name the message gives after its colon and the file and table that LugarErro
 * names.
 */
#include "platform/ErrosMotor.h"

#include <QRegularExpression>

#include <sqlite3.h>

namespace vorn::platform {

namespace {

bool comeca(QStringView m, QStringView forma) { return m.startsWith(forma, Qt::CaseInsensitive); }
bool tem(QStringView m, QStringView forma) { return m.contains(forma, Qt::CaseInsensitive); }

// A generic SQLITE_ERROR: the engine gives a missing table, a missing column
// and a syntax error this one code, each with a message of a fixed form.
int erroGenerico(QStringView m)
{
    if (comeca(m, u"no such table")) return dberro::TabelaNaoEncontrada;
    if (comeca(m, u"no such column")) return dberro::ItemNaoEncontrado;
    // The engine says "incomplete input" when the statement text ends too soon, e.g. an unclosed
    // parenthesis.
    if (tem(m, u"syntax error") || comeca(m, u"incomplete input")) return dberro::ErroSintaxe;
    return dberro::ErroGeral;
}

// A constraint reported without its extended code: the fixed form of the
// message names it.
int restricao(QStringView m)
{
    // Only reached for a plain SQLITE_CONSTRAINT, where the message alone tells which constraint
    // broke; a CHECK or foreign key failure falls to 3000.
    if (comeca(m, u"UNIQUE constraint failed")) return dberro::ValorDuplicado;
    if (comeca(m, u"NOT NULL constraint failed")) return dberro::CampoObrigatorio;
    return dberro::ErroGeral;
}

// The primary code that a message without any code stands for.
int codigoDaMensagem(QStringView m)
{
    // The first match wins, so the order of these tests decides a message that holds more than one
    // of the phrases; "database is locked" gives SQLITE_BUSY.
    if (tem(m, u"locked")) return SQLITE_BUSY;
    if (tem(m, u"readonly")) return SQLITE_READONLY;
    if (tem(m, u"unable to open")) return SQLITE_CANTOPEN;
    if (tem(m, u"disk i/o") || tem(m, u"disk is full")) return SQLITE_IOERR;
    if (tem(m, u"not a database") || tem(m, u"malformed")) return SQLITE_CORRUPT;
    if (tem(m, u"constraint failed")) return SQLITE_CONSTRAINT;
    return SQLITE_ERROR;
}

// The code a failure stands for. One without the engine's code has only the
// engine's message to tell what it was. Under the generic SQLITE_ERROR, a
// function or a virtual table relays a failure of the engine with the
// engine's own words for it ("database disk image is malformed"), which name
// its code.
int codigoEfectivo(int codigo, QStringView m)
{
    if (codigo == 0) return codigoDaMensagem(m);
    if (codigo == SQLITE_ERROR) {
        // The whole message must equal the engine's standard text for the code, ignoring case. For
        // example, "database disk image is malformed" under SQLITE_ERROR becomes SQLITE_CORRUPT,
        // so the result is 3343 and not 3000.
        for (const int c : {SQLITE_BUSY, SQLITE_LOCKED, SQLITE_READONLY, SQLITE_CANTOPEN, SQLITE_PERM, SQLITE_IOERR,
                            SQLITE_FULL, SQLITE_CORRUPT, SQLITE_NOTADB})
            if (m.compare(QString::fromUtf8(sqlite3_errstr(c)), Qt::CaseInsensitive) == 0) return c;
    }
    return codigo;
}

} // namespace

int numeroErroSqlite(int codigo, QStringView mensagem)
{
    codigo = codigoEfectivo(codigo, mensagem);
    switch (codigo) {
    // Extended codes are tested before masking: their low byte is SQLITE_CONSTRAINT, which alone
    // would not tell a unique key from a NOT NULL.
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY: return dberro::ValorDuplicado;
    case SQLITE_CONSTRAINT_NOTNULL: return dberro::CampoObrigatorio;
    case SQLITE_CONSTRAINT: return restricao(mensagem);
    // This must also come before masking, since its low byte is SQLITE_READONLY and would
    // otherwise give 3051.
    case SQLITE_READONLY_DBMOVED: return dberro::FicheiroSubstituido; // the file at the path is another
    default: break;
    }
    // The low byte is the primary code. For example, SQLITE_IOERR_READ masks to SQLITE_IOERR and
    // gives 3043.
    switch (codigo & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return dberro::FicheiroEmUso;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM: return dberro::FicheiroBloqueado;
    case SQLITE_IOERR:
    case SQLITE_FULL: return dberro::ErroDisco;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return dberro::FormatoNaoReconhecido;
    case SQLITE_ERROR: return erroGenerico(mensagem);
    default: return dberro::ErroGeral;
    }
}

DbError erroSqlite(int codigo, const QString& msg, const LugarErro& lugar)
{
    // The name is the first run of non-space characters after the first colon: "no such table:
    // clientes" gives "clientes", and "UNIQUE constraint failed: t.nome" gives "t.nome".
    static const QRegularExpression nameRe(QStringLiteral(":\\s*(\\S+)"));
    QString nome;
    if (const auto r = nameRe.match(msg); r.hasMatch()) nome = r.captured(1);
    const QString ficheiro = lugar.ficheiro.isEmpty() ? QString() : QStringLiteral(" '%1'").arg(lugar.ficheiro);
    const QString noFicheiro =
        lugar.ficheiro.isEmpty() ? QString() : QStringLiteral(" (ficheiro '%1')").arg(lugar.ficheiro);
    const QString naTabela = lugar.tabela.isEmpty() ? QString() : QStringLiteral(" (tabela '%1')").arg(lugar.tabela);
    const int numero = numeroErroSqlite(codigo, msg);
    // The code is derived again here so that the test below sees a read-only failure named only in
    // the message.
    codigo = codigoEfectivo(codigo, msg);
    switch (numero) {
    case dberro::FicheiroEmUso:
        return DbError(numero, QStringLiteral("A base de dados%1 está em uso por outro programa, que a tem bloqueada: "
                                              "tente de novo quando esse programa a largar.")
                                   .arg(ficheiro));
    case dberro::FicheiroBloqueado:
        // A write refused on a read-only connection gets its own text; a file that could not be
        // opened or lacked permission gets the one that follows.
        if ((codigo & 0xff) == SQLITE_READONLY)
            return DbError(
                numero, QStringLiteral("Não foi possível escrever na base de dados%1 (só de leitura).").arg(ficheiro));
        return DbError(numero, QStringLiteral("Não foi possível abrir o ficheiro%1 (sem permissão, ou a sua pasta é só "
                                              "de leitura).")
                                   .arg(ficheiro));
    case dberro::FicheiroSubstituido:
        return DbError(numero, QStringLiteral("A alteração não foi gravada: outro programa pôs outro ficheiro no lugar "
                                              "de%1 enquanto ela era feita. Volte a fazê-la.")
                                   .arg(ficheiro.isEmpty() ? QStringLiteral(" da base de dados") : ficheiro));
    case dberro::ErroDisco:
        return DbError(numero, QStringLiteral("Erro de leitura ou escrita no disco%1: %2.").arg(noFicheiro, msg));
    case dberro::FormatoNaoReconhecido:
        // With a file the text reads "...danificado: 'x.sqlite' (tabela 't')."; the colon appears
        // only when a file is named.
        return DbError(numero, QStringLiteral("Formato de base de dados não reconhecido ou ficheiro danificado%1%2.")
                                   .arg(ficheiro.isEmpty() ? QString() : QLatin1Char(':') + ficheiro, naTabela));
    case dberro::TabelaNaoEncontrada:
        return DbError(numero, QStringLiteral("O motor de base de dados não encontra a tabela '%1'.").arg(nome));
    case dberro::ItemNaoEncontrado:
        return DbError(
            numero,
            QStringLiteral("Item não encontrado nesta colecção: coluna '%1'%2%3.")
                .arg(nome, lugar.tabela.isEmpty() ? QString() : QStringLiteral(" da tabela '%1'").arg(lugar.tabela),
                     noFicheiro));
    case dberro::ValorDuplicado:
        return DbError(numero, QStringLiteral("A alteração criaria valores duplicados em '%1'.").arg(nome));
    case dberro::CampoObrigatorio:
        return DbError(numero, QStringLiteral("O campo '%1' não pode conter um valor Null.").arg(nome));
    case dberro::ErroSintaxe: return DbError(numero, QStringLiteral("Erro de sintaxe na instrução SQL (%1).").arg(msg));
    default: return DbError(numero, QStringLiteral("Erro do motor de base de dados: %1").arg(msg));
    }
}

} // namespace vorn::platform
