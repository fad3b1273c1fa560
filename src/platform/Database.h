#pragma once
// The database engine: SQLite files through Qt SQL, one long-lived connection
// per file. A path that names an Access file (.mdb/.accdb) works on its SQLite
// twin (same name, ".sqlite"), imported with mdbtools on first open.
//
// Conventions every caller relies on:
// - Every outside value reaches SQL as a bound parameter (query() below).
// - The files are also read and written by other SQLite programs and stay
//   valid for them: tables and indexes use only SQLite's own collations and
//   functions. Text columns are declared COLLATE NOCASE, SQLite's own (case
//   ignored for the letters A to Z only), and LIKE is SQLite's own.
// - The program compares text as the operator reads it with the collation
//   TEXTO: case ignored for every letter, accents counting ("évora" =
//   "Évora", "evora" <> "Évora"), accented letters ordered beside their base
//   letter (comparaTexto). Say it in the statement wherever text is matched,
//   grouped or ordered, e.g. "WHERE nome = ? COLLATE TEXTO",
//   "ORDER BY nome COLLATE TEXTO, rowid"; never in a table, index, view or
//   trigger, which other programs could then not use.
// - A value that other programs may have stored as a blob or a number is
//   matched by its text: igualTexto("nome") gives
//   "CAST(nome AS TEXT) = CAST(? AS TEXT) COLLATE TEXTO" (a blob's bytes
//   read as text; TEXTO compares canonical compositions, NFC, so a name
//   written with combining accents finds the same name written precomposed).
// - For a pattern typed by the operator in Jet form ("*", "?", "#",
//   "[a-z]", "[!x]") use the function jetlike(pattern, text), e.g.
//   "WHERE jetlike(?, qo)"; it ignores case as TEXTO does.
// - Rows "in the table's order" are the stored order: say ORDER BY rowid
//   where the order matters; without it SQLite may follow an index.
// - Table and column names are matched without regard to case (SQLite and
//   QSqlRecord both do so).
#include "platform/Texto.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vorn::platform {

// Error numbers, Jet-like where one fits.
namespace dberro {
inline constexpr int CapacidadeExcedida = 6;       // a value too large for its type
inline constexpr int TipoIncompativel = 13;        // a value of the wrong type
inline constexpr int ObjectoNaoDefinido = 91;      // an object that is not set
inline constexpr int UsoInvalidoNull = 94;         // a Null where a value is needed
inline constexpr int ErroGeral = 3000;             // other engine failures
inline constexpr int ValorDuplicado = 3022;        // unique key broken
inline constexpr int FicheiroNaoEncontrado = 3024; // no such file
inline constexpr int ErroDisco = 3043;             // the file cannot be read or written (disk, network)
inline constexpr int FicheiroEmUso = 3045;         // another program holds the file locked
inline constexpr int FicheiroBloqueado = 3051;     // cannot open / write the file (permissions)
inline constexpr int ErroSintaxe = 3075;           // SQL text the engine refuses
inline constexpr int TabelaNaoEncontrada = 3078;   // no such table
inline constexpr int SemRegistoActual = 3021;      // no current row
inline constexpr int ItemNaoEncontrado = 3265;     // no such column
inline constexpr int CampoObrigatorio = 3314;      // NOT NULL broken
inline constexpr int FormatoNaoReconhecido = 3343; // not a database / damaged
inline constexpr int CaminhoRecusado = 3044;       // path outside its folder
inline constexpr int ImportacaoFalhou = 3170;      // Access import failed
inline constexpr int FicheiroSubstituido = 3197;   // another program put another file at the path during a write
} // namespace dberro

// Error of the database engine: a number and a Portuguese description.
struct DbError : std::runtime_error {
    DbError(int numero, const QString& descricao);
    int numero;
    QString descricao;
    // numero + separator + descricao (" - " for handlers, "-" for start-up).
    QString texto(const QString& separador = QStringLiteral(" - ")) const;
};

// Error 6, shown where a number is too large for its type ("6 - Capacidade
// excedida.").
DbError capacidadeExcedida();

// The condition that an SQL expression (a column) equals the next bound
// value as the program compares text, both read as text (a blob's bytes as
// text, a number as its text): "CAST(e AS TEXT) = CAST(? AS TEXT) COLLATE
// TEXTO".
QString igualTexto(const QString& expressao);

// A pattern in Jet form compiled once: casaDobrado(t) answers as
// jetlike(pattern, text) does, for t = dobraTexto(text).
class PadraoJet {
public:
    explicit PadraoJet(const QString& padrao);
    bool casaDobrado(QStringView dobrado) const;
    bool casaDobrado(QLatin1StringView dobrado) const;
    // Folded letters that every text the pattern matches holds as they
    // stand; empty when the pattern names none so plainly.
    QString letrasContidas() const;

private:
    struct Tokens;
    std::shared_ptr<const Tokens> tokens_;
};

// The one long-lived connection of a database file; same path -> same
// connection (a reopen gives the open one back, opened again on the file now
// at the path when another program put another one there: see
// confereLigacao). An Access path is imported on first use (see
// AccessImport.h). Throws DbError: 3024 when the file does not exist, 3343
// when it is not a database or is damaged, 3045 while another program holds
// it locked, 3043 when it cannot be read, 3051 when it may not be opened,
// 3170 when the import fails.
// A file that an earlier version of the program wrote is converted on its
// first open (its indexes on NOCASE rebuilt, the header's user version set
// to 1); when it cannot be written, a warning says so and it is used as it is.
QSqlDatabase openDatabase(const QString& path);

// How long a statement waits for another program's lock before it fails
// with 3045 (5000 ms); for the connections opened afterwards.
void setEsperaBloqueioMs(int ms);

// Creates (or opens, when present) an SQLite file, mode 0600, and returns its
// connection. For the demo data, tests and tools; the program opens only.
QSqlDatabase createDatabase(const QString& path);

// The SQLite file that openDatabase(path) works on (the twin for an Access
// path), without opening anything. Throws DbError 3024 as openDatabase does.
QString workingFile(const QString& path);

// Closes the connection of one file / of every file (tests, tools). The
// connection is shared by every holder: the program itself never closes one.
void closeDatabase(const QString& path);
void closeAllDatabases();

// Program folder: $VORN_HOME when set, else the per-user data folder.
QString programFolder();
// programFolder()/bd
QString bdFolder();
// A file inside programFolder()/bd. "\" counts as "/". Throws DbError 3044
// when the name leaves bd/ (a ".." part, an absolute or drive path). An empty
// name gives the bd folder itself.
QString resolveInBd(const QString& name);

// Binds a value at placeholder i of a statement prepared through Qt (every
// such binding goes through it), so that the engine stores a text whole: Qt
// hands text over as UTF-16, whose leading U+FEFF or U+FFFE the engine takes
// for a byte-order mark (the first dropped; after the second the text read
// in the other byte order).
void ligaValor(QSqlQuery& q, int i, const QVariant& valor);

// Prepares, binds (positional "?" values in order) and runs a statement.
// Outside a transaction the connection's file is checked first (see
// confereLigacao) and a statement that writes (INSERT, UPDATE, DELETE,
// REPLACE, CREATE, DROP, ALTER) runs in a Transaction of its own.
// Throws DbError with the engine's failure mapped to its number.
QSqlQuery query(const QSqlDatabase& db, const QString& sql, const QVariantList& valores = {});
// As query(), for statements without rows; gives the number of rows changed.
int exec(const QSqlDatabase& db, const QString& sql, const QVariantList& valores = {});

// Reads a column of the current row by name (any case). Throws DbError 3265
// when there is no such column.
QVariant campo(const QSqlQuery& q, const QString& coluna);
// As campo(), throwing DbError 94 when the value is Null.
QString campoTexto(const QSqlQuery& q, const QString& coluna);
qint32 campoInteiro(const QSqlQuery& q, const QString& coluna);
double campoNumero(const QSqlQuery& q, const QString& coluna);
// The same on a row kept in memory.
QVariant campo(const QSqlRecord& r, const QString& coluna);
QString campoTexto(const QSqlRecord& r, const QString& coluna);
qint32 campoInteiro(const QSqlRecord& r, const QString& coluna);
// A value read by other means, as campoTexto() and campoInteiro() read it
// from its column.
QString campoTextoDe(const QVariant& v, const QString& coluna);
qint32 campoInteiroDe(const QVariant& v, const QString& coluna);
double campoNumeroDe(const QVariant& v, const QString& coluna);

// A stored value as text: "" for Null, a number in default number text
// (numText), anything else as it stands.
QString textoValor(const QVariant& v);

// Bulk reads with the engine's own calls: runs the statement with the values
// bound in order and calls `linha` for each row (`preparada` first, once,
// before any row: the columns' names are known then). Failures as query()
// throws.
void percorre(const QSqlDatabase& db, const QString& sql, const QVariantList& valores,
              const std::function<void(sqlite3_stmt*)>& linha,
              const std::function<void(sqlite3_stmt*)>& preparada = {});
// As percorre, the statement kept prepared on the connection for the next
// run of the same text (let go when the connection closes).
void percorreGuardada(const QSqlDatabase& db, const QString& sql, const QVariantList& valores,
                      const std::function<void(sqlite3_stmt*)>& linha);
// A column of the current row as a query through Qt gives it, but a text
// every character as stored (textoDeUtf8: Qt reads U+FFFE and U+FFFF as
// U+FFFD).
QVariant valorDaColuna(sqlite3_stmt* st, int coluna);
// Its cell text: textoCelula(valorDaColuna(st, coluna)), a text read without the QVariant.
QString textoDaColuna(sqlite3_stmt* st, int coluna);

// The SQLite engine's handle under a connection, for direct use of the
// engine; null when it is not an open SQLite connection.
sqlite3* sqliteHandle(const QSqlDatabase& db);

// A table or column name quoted for SQL text ("a""b" for a"b): for names
// that cannot be bound as values.
QString quoteIdentifier(const QString& name);

// What tells whether the contents of a connection's file may have changed
// since it was taken: the engine's handle and its opening (a connection
// opened again may get the same handle), the file's data version (moved by
// the other connections' writes) and the rows this connection has changed.
struct DataVersion {
    sqlite3* handle = nullptr;
    quint64 abertura = 0;
    unsigned data = 0;
    qint64 changes = 0;
    bool operator==(const DataVersion&) const = default;
};
DataVersion dataVersion(const QSqlDatabase& db);

// The check of a connection's file: whether the file at its path is still
// the one open (device and inode) and whether another program has committed
// to it (its data version). A file that another program put at the path
// (replaced by rename) is opened in its place, and everything kept for the
// connection is read again; while a transaction or a read is under way on
// the connection that waits for the next check. Throws DbError 3024 when no
// file is at the path any more, and what openDatabase throws when the new
// file cannot be opened. Outside an AccaoOperador every check looks at the
// file; inside one, only the first for each connection.
void confereLigacao(const QSqlDatabase& db);

// One operator action (a panel fill, a search, a list, a route step) on the
// calling thread while it lives: the first check of each connection's file
// inside it looks at the file, the later ones use what it learned (another
// program's commit or file put at the path meanwhile is seen at the next
// action). Nested ones are part of the outermost. A transaction's own checks
// of the file always look at it.
class AccaoOperador {
public:
    AccaoOperador();
    ~AccaoOperador();
    AccaoOperador(const AccaoOperador&) = delete;
    AccaoOperador& operator=(const AccaoOperador&) = delete;
};

// The looks at files that the calling thread's checks have made so far: at
// the file at a path (identidade), at a file's data version (dados), and of
// those the reads of the file (leituras: its change counter, and the pragma
// when it moved). A check of the data version reads nothing when the look
// at the path shows that the file was not written since it was last read.
struct Conferencias {
    quint64 identidade = 0;
    quint64 dados = 0;
    quint64 leituras = 0;
};
Conferencias conferenciasFeitas();

// What tells whether some tables of a connection's file may have changed
// since it was taken: rows written through this connection to one of them
// (writes to other tables do not count), a commit by another connection
// (learned from the file itself at each check, see confereLigacao: its data
// version, read inside the connection's transaction or by a pragma of its
// own; a file that cannot be read counts as changed), a schema change, a
// rolled-back transaction that wrote rows, rows the engine wrote without
// naming their table, or the connection reopened (another file put at the
// path included).
class MarcaTabelas {
public:
    MarcaTabelas() = default;
    // The mark of these tables (names in any case) as they are now.
    MarcaTabelas(const QSqlDatabase& db, const QStringList& tabelas);
    // True while none of the tables may have changed since the mark.
    bool valida(const QSqlDatabase& db);
    const QStringList& tabelas() const { return tabelas_; }

private:
    friend class InstantaneoTabelas;
    QStringList tabelas_;
    sqlite3* handle_ = nullptr;
    const void* driver_ = nullptr;
    void* escritasDaLigacao_ = nullptr;
    quint64 geral_ = 0, escritas_ = 0;
    qint64 total_ = -1;      // the connection's changed rows when last found valid
    quint64 actividade_ = 0; // the connection's activity then
};

// Every table's writes of a connection at one moment: a mark taken later
// for any tables is valid when none of them has changed since.
class InstantaneoTabelas {
public:
    InstantaneoTabelas() = default;
    explicit InstantaneoTabelas(const QSqlDatabase& db);
    // The mark of these tables as they were at the moment, if none of them
    // has changed since; nullopt otherwise.
    std::optional<MarcaTabelas> marcaSeIgual(const QSqlDatabase& db, const QStringList& tabelas) const;

private:
    sqlite3* handle_ = nullptr;
    quint64 geral_ = 0;
    std::shared_ptr<const void> porTabela_;
};

// Data read from a connection's file and kept in memory under `chave`:
// `carrega` runs on first use and again once one of `tabelas` (what it
// reads) may have changed (see MarcaTabelas) or the connection was
// reopened; closing the connection lets it go. What `carrega` throws reaches
// the caller and nothing is kept. Connections of different threads may use
// it at once.
std::shared_ptr<const void> guardadoDaLigacao(const QSqlDatabase& db, const QString& chave, const QStringList& tabelas,
                                              const std::function<std::shared_ptr<const void>()>& carrega);
template <class T, class F>
std::shared_ptr<const T> guardadoDaLigacao(const QSqlDatabase& db, const QString& chave, const QStringList& tabelas,
                                           F&& carrega)
{
    return std::static_pointer_cast<const T>(guardadoDaLigacao(
        db, chave, tabelas,
        std::function<std::shared_ptr<const void>()>([&] { return std::shared_ptr<const void>(carrega()); })));
}

// A connection of the calling thread to a file that another thread has
// open through openDatabase (`caminho` as given to it), under `nome`, with
// the program's collation and functions, for reading only. Close it with
// fechaLigacaoDaThread on the same thread. Throws DbError.
QSqlDatabase abreLigacaoDaThread(const QString& caminho, const QString& nome);
void fechaLigacaoDaThread(const QString& nome);

// Something reading ahead for a connection (a thread of its own): `aguarda`
// waits for it and hands over what it read. guardadoDaLigacao runs it, once,
// before that connection reads an item itself. An empty one withdraws it.
void defineLeituraAntecipada(const QString& ligacao, std::function<void()> aguarda);

// What guardadoDaLigacao keeps for one key, taken off its connection.
struct GuardadoSolto {
    QString chave;
    QStringList tabelas;
    std::shared_ptr<const void> dados;
};
// Takes off everything kept for the connection (before another thread's
// connection that read it is closed).
std::vector<GuardadoSolto> largaGuardados(const QSqlDatabase& db);
// Keeps for `db` what another connection of the same file read, each item
// only where its tables have not changed on `db` since `antes` was taken
// (before that reading began) and nothing is kept under its key yet.
// Returns how many items were kept.
int acolheGuardados(const QSqlDatabase& db, std::vector<GuardadoSolto> itens, const InstantaneoTabelas& antes);

// True when the table exists (any case).
bool tableExists(const QSqlDatabase& db, const QString& table);

// A transaction for a scope: rolled back unless commit() was called. The
// outermost takes the write lock when it begins (BEGIN IMMEDIATE), waiting
// for another program's lock as every statement does; an inner one is a
// savepoint of the outer. With the lock held it makes sure the file it
// holds is the one at the path (another program's file put there is opened
// and locked instead), and its commit looks again before and after:
// a change that did not reach the file at the path throws DbError 3197
// naming the file, rolled back where it can still be. Other failures (the
// lock not had in time, the commit refused while another program reads)
// throw DbError naming the file.
class Transaction {
public:
    explicit Transaction(const QSqlDatabase& db);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    QSqlDatabase db_;
    QString nome_;
    bool externa_ = false; // the outermost, not a savepoint
    bool open_ = false;
};

// Maps a failed Qt SQL call to a DbError (number from the engine's code or
// message); from a query, the description names its file and table.
DbError errorFrom(const QSqlError& e);
DbError errorFrom(const QSqlQuery& q);

} // namespace vorn::platform
