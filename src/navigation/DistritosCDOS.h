#pragma once
// The district commands (CDOS) and their occurrence servers: the fixed table
// of the 18 districts, the connection of each district (the installation
// setting ligacoesCDOS, in the form the centres hold: an OLE DB string for
// SQL Server, or an ODBC string of its own), its translation to an ODBC
// string for FreeTDS, and the choice of the current district (escolheCDOS;
// the navigation window's combo is app/ComboCDOS.h).
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vorn::navegacao {

struct DistritoCDOS {
    QString codigo; // "01" .. "18"
    QString nome;   // "Aveiro" .. "Viseu"
};

// The 18 districts in code order (the alphabetical order of their names).
const std::vector<DistritoCDOS>& distritosCDOS();

// The name of the district whose code is exactly `codigo` (case and blanks
// count: "5" and " 05" are no code); none for any other text.
std::optional<QString> nomeDistritoCDOS(const QString& codigo);

// Index 0..17 of the configured code read by its leading digits, blanks
// ignored ("05", "5" and " 5x" give 4); -1 when it does not read 1 to 18.
int indiceCDOSConfigurado(const QString& cpdCodigo);

// "07 - Évora" (the code alone when it is none of the 18).
QString descricaoCDOS(const QString& codigo);

// ---- Connection strings

// One key and value of a connection string, in the order written.
struct ParLigacao {
    QString chave; // as written, without surrounding blanks
    QString valor; // unquoted
};

// Splits "key=value;key=value": values may be quoted with '"' or "'" (a
// doubled quote inside stands for one) or, in ODBC strings, with braces ("}}"
// inside stands for "}"); blanks around keys and unquoted values are dropped.
// None when a quote or a brace is left open.
std::optional<std::vector<ParLigacao>> partesLigacao(const QString& ligacao);

// An ODBC value in the standard form (psqlODBC reads it so): in braces, with
// "}" doubled, when it holds ";", "{", "}", "=" or blanks at its ends; as it
// is otherwise. Not for FreeTDS, which undoes no doubling (valorFreeTDS).
QString valorOdbc(const QString& valor);

// A value as FreeTDS reads it back exactly, and as the driver manager
// (unixODBC) reads it too, without a key of its own: as it is when it holds
// no ";" and does not begin with "{"; else in braces, with "}" left single
// (FreeTDS ends a braced value at the first "}" that a ";" follows, and
// undoes no doubling). A braced value must be followed by ";". None for a
// value that no form carries: a NUL (both end the string there), "};", or,
// in braces, a "}" that is not one of a pair (the driver manager ends a
// braced value at the first "}" that no other "}" follows, and would read
// the rest as keys).
std::optional<QString> valorFreeTDS(const QString& valor);

// TDS protocol version given to FreeTDS: with the automatic one it ignores
// the login timeout.
inline constexpr char VERSAO_TDS[] = "7.3";

// UTF-16 code units of a user, password or catalog that FreeTDS hands over
// to the server whole (it cuts a longer one).
inline constexpr int MAX_VALOR_LOGIN = 128;

struct LigacaoOdbc {
    QString odbc; // the string for the ODBC driver manager; empty on failure
    QString erro; // why it cannot be used, in Portuguese, without any value
};

// The ODBC string of a district's connection. A string that names its own
// driver or data source ("Driver=", "DSN=", "FileDSN=") is used as it is.
// Otherwise it is an OLE DB string for SQL Server: its "Data Source" (or
// "Server"), either "host,port" or "host\instance" (or a bare host), its
// "Initial Catalog" (or "Database"), "User ID" (or "UID") and "Password"
// (or "PWD") become FreeTDS's SERVER, PORT, DATABASE, UID and PWD, each
// value reaching the server as written (valorFreeTDS), with the fixed TDS
// version and ClientCharset=UTF-8; its other keys are not used. Fails on an
// empty string, an unclosed quote, a missing or empty data source, a server
// name that FreeTDS would split again (a "," left in it), a port that is not
// 1 to 65535, a value that FreeTDS cannot be given whole (a user, password
// or catalog longer than MAX_VALOR_LOGIN included), and a string that
// Qt's ODBC driver would not hand over as it is (nomeBaseDadosQODBC).
LigacaoOdbc ligacaoOdbc(const QString& ligacao);

// The database name that Qt's ODBC driver hands over as `odbc` itself: the
// driver puts "FILEDSN=" before a name that holds ".dsn", and "DSN=" before
// one that holds neither "DRIVER=" nor "SERVER=" (a string that begins with
// its "DSN=" is given without it); and it hands over the string's closing
// NUL, which FreeTDS reads into the last value unless a ";" ends it (one is
// added). None when no name gives `odbc`.
std::optional<QString> nomeBaseDadosQODBC(const QString& odbc);

// A driver's message for the operator: its words as they stand, or, when it
// could show a password of `ligacao` (the password anywhere in it, in any
// case, or a "PWD=" or "Password=" key echoed) or repeats the connection
// string, a fixed text in its place.
QString semSegredos(const QString& texto, const QString& ligacao);

// From now on, every message of Qt (its warnings on the error output, such
// as a failed statement's driver text) that semSegredos would not show as
// it is for `ligacao` is written as a fixed text in its place. Kept for the
// rest of the run.
void guardaSegredos(const QString& ligacao);

// ---- The current district (cpdCodigo, cpdNome, ligacaoOcorrencias)

// Stores the name and the code in the configuration rows "NomeCPD" and
// "CodigoCPD" of `configuracao` (rows that exist; none is added), sets
// `cpdNome` and `cpdCodigo` and, for one of the 18 codes, makes that
// district's connection current (`ligacaoOcorrencias`). A configuration that
// cannot be written is told to the operator ("number - description"); the
// choice still holds for this run.
void escolheCDOS(const QSqlDatabase& configuracao, const QString& nome, const QString& codigo, QString& cpdNome,
                 QString& cpdCodigo, QString& ligacaoOcorrencias);

} // namespace vorn::navegacao
