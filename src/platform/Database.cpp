#include "platform/Database.h"

#include "platform/AccessImport.h"
#include "platform/ErrosMotor.h"
#include "platform/Lista.h"
#include "platform/Messages.h"
#include "platform/NumText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QStandardPaths>

#include <ctime>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <utility>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vorn::platform {

DbError::DbError(int n, const QString& d)
    : std::runtime_error(QString::number(n).append(QLatin1String(" - ")).append(d).toStdString()),
      numero(n),
      descricao(d)
{}

QString DbError::texto(const QString& separador) const { return QString::number(numero) + separador + descricao; }

DbError capacidadeExcedida() { return DbError(dberro::CapacidadeExcedida, QStringLiteral("Capacidade excedida.")); }

QString igualTexto(const QString& expressao)
{
    return QStringLiteral("CAST(%1 AS TEXT) = CAST(? AS TEXT) COLLATE TEXTO").arg(expressao);
}

namespace {

// The collation TEXTO: comparaTexto on the engine's UTF-8 texts.
int compareTexto(void*, int n1, const void* p1, int n2, const void* p2)
{
    const auto* a8 = static_cast<const unsigned char*>(p1);
    const auto* b8 = static_cast<const unsigned char*>(p2);
    // Plain ASCII on both sides (most keys): fold by hand.
    bool ascii = true;
    for (int i = 0; ascii && i < n1; ++i) ascii = a8[i] < 0x80;
    for (int i = 0; ascii && i < n2; ++i) ascii = b8[i] < 0x80;
    if (ascii) {
        const int n = std::min(n1, n2);
        for (int i = 0; i < n; ++i) {
            const int ca = std::tolower(a8[i]), cb = std::tolower(b8[i]);
            if (ca != cb) return ca < cb ? -1 : 1;
        }
        return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
    }
    return comparaTexto(textoDeUtf8(QByteArrayView(a8, n1)), textoDeUtf8(QByteArrayView(b8, n2)));
}

// A compiled pattern: runs of any characters and single-character tests.
struct PatternToken {
    enum Kind { Star, Any, Digit, Literal, Set } kind;
    QChar c;
    QString set; // Set: single characters, and ranges as "a-z" triples in `ranges`
    QString ranges;
    bool negated = false;
    bool matches(QChar x) const
    {
        switch (kind) {
        case Any: return true;
        case Digit: return x.isDigit();
        case Literal: return x == c;
        case Set: {
            bool in = set.contains(x);
            for (int i = 0; !in && i + 1 < ranges.size(); i += 2) in = x >= ranges[i] && x <= ranges[i + 1];
            return in != negated;
        }
        case Star: break;
        }
        return false;
    }
};

// Wildcard match without exponential backtracking: on a mismatch only the
// last run of "any characters" is stretched by one.
template <class Vista>
bool matchTokens(const std::vector<PatternToken>& t, Vista str)
{
    size_t p = 0;
    int s = 0;
    long starP = -1;
    int starS = 0;
    while (s < str.size()) {
        if (p < t.size() && t[p].kind == PatternToken::Star) {
            starP = long(p++);
            starS = s;
        } else if (p < t.size() && t[p].matches(QChar(str[s]))) {
            ++p;
            ++s;
        } else if (starP >= 0) {
            p = size_t(starP) + 1;
            s = ++starS;
        } else {
            return false;
        }
    }
    while (p < t.size() && t[p].kind == PatternToken::Star) ++p;
    return p == t.size();
}

// Jet wildcards: "*" any run, "?" one character, "#" one digit, "[abc]",
// "[a-z]" and "[!abc]" one character of (or not of) a list; a "[" without
// its "]" stands for itself.
std::vector<PatternToken> jetTokens(const QString& pat)
{
    std::vector<PatternToken> t;
    // The first "]" after the last "[" looked at (-1: none), so that a run of
    // "[" without one is read in linear time.
    qsizetype fecho = 0;
    for (int i = 0; i < pat.size(); ++i) {
        const QChar p = pat[i];
        if (p == u'[' && fecho >= 0 && fecho <= i) fecho = pat.indexOf(u']', i + 1);
        if (p == u'*') {
            t.push_back({PatternToken::Star, {}, {}, {}});
        } else if (p == u'?') {
            t.push_back({PatternToken::Any, {}, {}, {}});
        } else if (p == u'#') {
            t.push_back({PatternToken::Digit, {}, {}, {}});
        } else if (p == u'[' && fecho > i) {
            const int fim = int(fecho);
            PatternToken tok{PatternToken::Set, {}, {}, {}};
            int k = i + 1;
            if (k < fim && pat[k] == u'!') {
                tok.negated = true;
                ++k;
            }
            for (; k < fim; ++k) {
                if (k + 2 < fim && pat[k + 1] == u'-') {
                    tok.ranges += pat[k];
                    tok.ranges += pat[k + 2];
                    k += 2;
                } else {
                    tok.set += pat[k];
                }
            }
            t.push_back(tok);
            i = fim;
        } else {
            t.push_back({PatternToken::Literal, p, {}, {}});
        }
    }
    return t;
}

} // namespace

// The common shapes ("*", "*abc*", "abc*", "abc") are answered by a plain
// search for their letters; the others by the wildcard walk.
struct PadraoJet::Tokens {
    enum Forma { Todos, Contem, Comeca, Igual, Geral } forma = Geral;
    std::vector<PatternToken> t;
    QString letras;
    std::optional<QByteArray> letrasLatin1; // none when they are not all Latin-1
};

PadraoJet::PadraoJet(const QString& padrao)
{
    auto k = std::make_shared<Tokens>();
    for (PatternToken& p : jetTokens(dobraTexto(padrao)))
        if (!(p.kind == PatternToken::Star && !k->t.empty() && k->t.back().kind == PatternToken::Star))
            k->t.push_back(std::move(p));
    const std::size_t n = k->t.size();
    const bool estrelaInicio = n > 0 && k->t.front().kind == PatternToken::Star;
    const bool estrelaFim = n > 0 && k->t.back().kind == PatternToken::Star;
    const std::size_t a = estrelaInicio ? 1 : 0, b = estrelaFim && n > a ? n - 1 : n;
    bool soLetras = true;
    for (std::size_t i = a; i < b; ++i) {
        soLetras = soLetras && k->t[i].kind == PatternToken::Literal;
        k->letras += k->t[i].c;
    }
    if (std::all_of(k->letras.cbegin(), k->letras.cend(), [](QChar c) { return c.unicode() < 0x100; }))
        k->letrasLatin1 = k->letras.toLatin1();
    if (soLetras)
        k->forma = estrelaInicio ? (b == a ? Tokens::Todos : (estrelaFim ? Tokens::Contem : Tokens::Geral))
                                 : (estrelaFim ? Tokens::Comeca : Tokens::Igual);
    tokens_ = std::move(k);
}

QString PadraoJet::letrasContidas() const
{
    switch (tokens_->forma) {
    case Tokens::Contem:
    case Tokens::Comeca:
    case Tokens::Igual: return tokens_->letras;
    default: return {};
    }
}

bool PadraoJet::casaDobrado(QStringView dobrado) const
{
    switch (tokens_->forma) {
    case Tokens::Todos: return true;
    case Tokens::Contem: return dobrado.contains(tokens_->letras);
    case Tokens::Comeca: return dobrado.startsWith(tokens_->letras);
    case Tokens::Igual: return dobrado == tokens_->letras;
    case Tokens::Geral: break;
    }
    return matchTokens(tokens_->t, dobrado);
}

bool PadraoJet::casaDobrado(QLatin1StringView dobrado) const
{
    // Letters beyond Latin-1 are in no Latin-1 text.
    const std::optional<QByteArray>& letras = tokens_->letrasLatin1;
    const QByteArrayView texto(dobrado.data(), dobrado.size());
    switch (tokens_->forma) {
    case Tokens::Todos: return true;
    case Tokens::Contem: return letras && texto.contains(*letras);
    case Tokens::Comeca: return letras && texto.startsWith(*letras);
    case Tokens::Igual: return letras && texto == QByteArrayView(*letras);
    case Tokens::Geral: break;
    }
    return matchTokens(tokens_->t, dobrado);
}

namespace {

QString argText(sqlite3_value* v) { return textoDeUtf8(QByteArrayView(sqlite3_value_text(v), sqlite3_value_bytes(v))); }

void jetLikeFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // jetlike(pattern, string); the pattern compiled once per statement.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* guardado = static_cast<const PadraoJet*>(sqlite3_get_auxdata(ctx, 0));
    std::unique_ptr<PadraoJet> novo;
    if (!guardado) novo = std::make_unique<PadraoJet>(argText(argv[0]));
    const bool m = (guardado ? guardado : novo.get())->casaDobrado(dobraTexto(argText(argv[1])));
    if (novo) sqlite3_set_auxdata(ctx, 0, novo.release(), [](void* p) { delete static_cast<PadraoJet*>(p); });
    sqlite3_result_int(ctx, m ? 1 : 0);
}

void registerFunctions(const QSqlDatabase& db)
{
    sqlite3* h = sqliteHandle(db);
    if (!h) throw DbError(dberro::ErroGeral, QStringLiteral("Motor de base de dados indisponível."));
    // Under names of the program's own: SQLite's NOCASE and LIKE stay as
    // every other program knows them, so that the indexes they order agree.
    sqlite3_create_collation_v2(h, "TEXTO", SQLITE_UTF8, nullptr, compareTexto, nullptr);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(h, "jetlike", 2, flags, nullptr, jetLikeFunction, nullptr, nullptr, nullptr);
}

QString connectionName(const QString& file) { return QStringLiteral("vorn:") + file; }

QHash<QString, QString>& openNames()
{
    static QHash<QString, QString> names; // working file -> connection name
    return names;
}

void restrictToOwner(const QString& file)
{
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

sqlite3* handleDe(const QSqlDriver* d)
{
    const QVariant v = d ? d->handle() : QVariant();
    if (!v.isValid()) return nullptr;
    // The driver's handle type, known by its name the first time.
    static std::atomic<QMetaType::Type> tipo{QMetaType::UnknownType};
    const int id = v.metaType().id();
    if (id != tipo.load(std::memory_order_relaxed)) {
        if (qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
        tipo.store(QMetaType::Type(id), std::memory_order_relaxed);
    }
    return *static_cast<sqlite3* const*>(v.constData());
}

QString ficheiroDe(sqlite3* h)
{
    const char* f = h ? sqlite3_db_filename(h, "main") : nullptr;
    return f && *f ? QDir::toNativeSeparators(QString::fromUtf8(f)) : QString();
}

// The first table that a statement names (after FROM, JOIN, INTO or UPDATE).
QString tabelaDe(const QString& sql)
{
    static const QRegularExpression re(
        QStringLiteral(R"(\b(?:from|join|into|update)\s+("(?:[^"]|"")+"|\[[^\]]+\]|`[^`]+`|[\w$]+)(\s*\()?)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    for (auto it = re.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        if (!m.captured(2).isEmpty()) continue; // a table-valued function
        QString n = m.captured(1);
        if (n.startsWith(QLatin1Char('"')))
            n = n.mid(1, n.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        else if (n.startsWith(QLatin1Char('[')) || n.startsWith(QLatin1Char('`')))
            n = n.mid(1, n.size() - 2);
        return n;
    }
    return {};
}

// A failed Qt SQL call on an SQLite connection.
DbError erroQt(const QSqlError& e, const LugarErro& lugar)
{
    const QString msg = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    bool ok = false;
    const int codigo = e.nativeErrorCode().toInt(&ok);
    return erroSqlite(ok ? codigo : 0, msg, lugar);
}

int& esperaBloqueio()
{
    static int ms = 5000;
    return ms;
}

// The file's format as the program writes it, in the header's user version:
// 1 once every index on NOCASE is in SQLite's own order of it.
constexpr int VERSAO_FICHEIRO = 1;

// Whether the tables with an index on NOCASE agree with their indexes.
bool indicesNocaseCoerentes(const QSqlDatabase& db, const QString& file)
{
    QStringList tabelas;
    percorre(db,
             QStringLiteral("SELECT DISTINCT m.tbl_name FROM sqlite_master m, pragma_index_xinfo(m.name) x "
                            "WHERE m.type = 'index' AND x.coll = 'NOCASE' COLLATE NOCASE"),
             {}, [&](sqlite3_stmt* st) { tabelas << valorDaColuna(st, 0).toString(); });
    for (const QString& t : tabelas) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA integrity_check(%1)").arg(quoteIdentifier(t))))
            throw erroQt(q.lastError(), {QDir::toNativeSeparators(file), t});
        if (!q.next() || q.value(0).toString() != QLatin1String("ok")) return false;
    }
    return true;
}

// A file written while the program compared NOCASE in an order of its own
// (accented letters beside their base letter) may hold indexes that SQLite's
// NOCASE reads out of order: every other program then misses rows, finds the
// file damaged, or damages it by writing. Such indexes are rebuilt once and
// the file marked; a file that cannot be written is told about, unless its
// indexes agree all the same.
void converteFicheiro(const QSqlDatabase& db, const QString& file)
{
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
            throw erroQt(q.lastError(), {QDir::toNativeSeparators(file), {}});
        if (q.value(0).toInt() >= VERSAO_FICHEIRO) return;
    }
    try {
        Transaction tx(db);
        exec(db, QStringLiteral("REINDEX NOCASE"));
        exec(db, QStringLiteral("PRAGMA user_version = %1").arg(VERSAO_FICHEIRO));
        tx.commit();
        return;
    } catch (const DbError& e) {
        try {
            if (indicesNocaseCoerentes(db, file)) return;
        } catch (const DbError&) {}
        messages().show(QStringLiteral("A base de dados '%1' foi escrita por uma versão anterior do programa e os "
                                       "seus índices têm de ser refeitos para que outros programas a leiam e "
                                       "escrevam sem a danificar, mas não foi possível escrever nela: %2 Até lá, não "
                                       "a altere com outros programas.")
                            .arg(QDir::toNativeSeparators(file), e.texto()),
                        MsgKind::Warning);
    }
}

// The engine's connection `nome` opened on `ficheiro` with `opcoes` before
// the lock wait; a file that cannot be opened is told and the connection
// dropped.
QSqlDatabase abreLigacao(const QString& nome, const QString& ficheiro, const QString& opcoes)
{
    QSqlDatabase db = QSqlDatabase::contains(nome) ? QSqlDatabase::database(nome, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
    db.setDatabaseName(ficheiro);
    db.setConnectOptions(opcoes + QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(esperaBloqueio()));
    if (!db.open()) {
        const QSqlError e = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(nome);
        throw DbError(dberro::FicheiroBloqueado,
                      QStringLiteral("Não foi possível abrir o ficheiro '%1': %2").arg(ficheiro, e.text()));
    }
    return db;
}

// Defined with the checks of the files, further down.
void identificaAberto(const QSqlDatabase& db, const QString& file);
struct Escritas;
Escritas* confereIdentidade(const QSqlDatabase& db);
std::optional<QSqlDatabase> ligacaoDoCaminho(const QString& path);
void lembraCaminho(const QString& path, const QSqlDatabase& db);
quint64 aberturaDe(sqlite3* h);

// Outside a transaction: the connection's file checked before a statement.
bool foraDeTransaccao(const QSqlDatabase& db)
{
    sqlite3* h = handleDe(db.driver());
    return !h || sqlite3_get_autocommit(h);
}

// A statement that writes, by its first word.
bool escreve(QStringView sql)
{
    qsizetype i = 0;
    while (i < sql.size() && sql[i].isSpace()) ++i;
    qsizetype j = i;
    while (j < sql.size() && sql[j].isLetter()) ++j;
    const QStringView palavra = sql.mid(i, j - i);
    for (const char* w : {"insert", "update", "delete", "replace", "create", "drop", "alter"})
        if (palavra.compare(QLatin1StringView(w), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// What a connection of the program's own gets once open: the collation and
// functions; a probe that tells a file that cannot be used; foreign keys; the
// identity of the file open; an earlier version's file converted.
void preparaLigacao(const QSqlDatabase& db, const QString& file)
{
    registerFunctions(db);
    // A file that is not a database, a damaged one, one that cannot be read
    // and one that another program holds locked fail here, each told as what
    // it is.
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            throw erroQt(q.lastError(), {QDir::toNativeSeparators(file), {}});
    }
    QSqlQuery(db).exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // In write-ahead mode every commit is copied into the file at once: the
    // log and its index are named by the path, so a file that another
    // program puts there must find nothing of this one's in them.
    sqlite3_wal_autocheckpoint(sqliteHandle(db), 1);
    identificaAberto(db, file);
    converteFicheiro(db, file);
}

QSqlDatabase connect(const QString& file)
{
    const QString name = connectionName(file);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen()) {
            confereIdentidade(db);
            return db;
        }
    }
    QSqlDatabase db = abreLigacao(name, file, QString());
    try {
        openNames().insert(file, name);
        preparaLigacao(db, file);
    } catch (...) {
        openNames().remove(file);
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw;
    }
    return db;
}

bool isAccessPath(const QString& path)
{
    const QString s = QFileInfo(path).suffix().toLower();
    return s == QLatin1String("mdb") || s == QLatin1String("accdb");
}

} // namespace

sqlite3* sqliteHandle(const QSqlDatabase& db) { return handleDe(db.driver()); }

namespace {

void liga(sqlite3_stmt* st, int i, const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Bool: sqlite3_bind_int64(st, i, v.toLongLong()); break;
    case QMetaType::Double: sqlite3_bind_double(st, i, v.toDouble()); break;
    default:
        if (v.isNull()) {
            sqlite3_bind_null(st, i);
        } else {
            // As UTF-8: the engine would take a leading U+FEFF or U+FFFE of
            // UTF-16 for a byte-order mark.
            const QByteArray t = v.toString().toUtf8();
            sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
    }
}

} // namespace

// Defined with the checks of the files, further down.
sqlite3_stmt* preparadaGuardada(sqlite3* h, const QByteArray& texto);

namespace {

void corre(const QSqlDatabase& db, const QString& sql, const QVariantList& valores,
           const std::function<void(sqlite3_stmt*)>& linha, const std::function<void(sqlite3_stmt*)>& preparada,
           bool guardar)
{
    if (foraDeTransaccao(db)) confereIdentidade(db);
    sqlite3* h = sqliteHandle(db);
    if (!h || !db.isOpen())
        throw DbError(dberro::FicheiroBloqueado, QStringLiteral("A base de dados não está aberta."));
    const auto erro = [&] {
        return erroSqlite(sqlite3_extended_errcode(h), QString::fromUtf8(sqlite3_errmsg(h)),
                          {ficheiroDe(h), tabelaDe(sql)});
    };
    sqlite3_stmt* st = nullptr;
    const QByteArray texto = sql.toUtf8();
    int preparado = SQLITE_OK;
    if (guardar) {
        st = preparadaGuardada(h, texto);
        if (!st) preparado = sqlite3_errcode(h) != SQLITE_OK ? sqlite3_errcode(h) : SQLITE_ERROR;
    } else {
        preparado = sqlite3_prepare_v2(h, texto.constData(), int(texto.size()), &st, nullptr);
    }
    // A kept statement is only reset, its values let go.
    const auto acaba = [guardar](sqlite3_stmt* s) {
        if (!guardar) return sqlite3_finalize(s);
        sqlite3_reset(s);
        return sqlite3_clear_bindings(s);
    };
    const std::unique_ptr<sqlite3_stmt, decltype(acaba)> fim(st, acaba);
    if (preparado != SQLITE_OK) throw erro();
    for (int i = 0; i < valores.size(); ++i) liga(st, i + 1, valores[i]);
    if (preparada) preparada(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) linha(st);
    if (rc != SQLITE_DONE) throw erro();
}

} // namespace

void percorre(const QSqlDatabase& db, const QString& sql, const QVariantList& valores,
              const std::function<void(sqlite3_stmt*)>& linha, const std::function<void(sqlite3_stmt*)>& preparada)
{
    corre(db, sql, valores, linha, preparada, false);
}

void percorreGuardada(const QSqlDatabase& db, const QString& sql, const QVariantList& valores,
                      const std::function<void(sqlite3_stmt*)>& linha)
{
    corre(db, sql, valores, linha, {}, true);
}

namespace {

// A text column of the current row, every character as stored.
QString textoDaColunaTexto(sqlite3_stmt* st, int i)
{
    return textoDeUtf8(QByteArrayView(sqlite3_column_text(st, i), sqlite3_column_bytes(st, i)));
}

} // namespace

QVariant valorDaColuna(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    case SQLITE_NULL: return QVariant();
    default: return QVariant(textoDaColunaTexto(st, i));
    }
}

QString textoDaColuna(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_TEXT: return textoDaColunaTexto(st, i);
    case SQLITE_NULL: return QString();
    default: return textoCelula(valorDaColuna(st, i));
    }
}

DataVersion dataVersion(const QSqlDatabase& db)
{
    DataVersion v;
    v.handle = sqliteHandle(db);
    if (v.handle) {
        v.abertura = aberturaDe(v.handle);
        sqlite3_file_control(v.handle, "main", SQLITE_FCNTL_DATA_VERSION, &v.data);
        v.changes = sqlite3_total_changes64(v.handle);
    }
    return v;
}

DbError errorFrom(const QSqlError& e) { return erroQt(e, {}); }

DbError errorFrom(const QSqlQuery& q)
{
    return erroQt(q.lastError(), {ficheiroDe(handleDe(q.driver())), tabelaDe(q.lastQuery())});
}

void setEsperaBloqueioMs(int ms) { esperaBloqueio() = ms; }

QString workingFile(const QString& path)
{
    const QFileInfo fi(path);
    if (!path.isEmpty() && !fi.isDir()) {
        if (isAccessPath(path)) return accessWorkingFile(fi.absoluteFilePath());
        // The path as named, links kept: the connection watches it, so that
        // a file another program renames over a link is the one used.
        if (fi.exists()) return QDir::cleanPath(fi.absoluteFilePath());
    }
    throw DbError(dberro::FicheiroNaoEncontrado,
                  QStringLiteral("Não foi possível encontrar o ficheiro '%1'.").arg(path));
}

QSqlDatabase openDatabase(const QString& path)
{
    if (std::optional<QSqlDatabase> db = ligacaoDoCaminho(path)) return *db;
    QString file = workingFile(path);
    if (isAccessPath(path)) {
        // An open twin is used as it is; otherwise it is imported when stale.
        const QString name = connectionName(file);
        if (QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).isOpen()) {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            confereIdentidade(db);
            return db;
        }
        file = importIfNeeded(QFileInfo(path).absoluteFilePath());
    }
    if (!QFileInfo(file).isReadable())
        throw DbError(dberro::FicheiroBloqueado, QStringLiteral("Não foi possível ler o ficheiro '%1'.").arg(file));
    QSqlDatabase db = connect(file);
    if (!isAccessPath(path)) lembraCaminho(path, db);
    return db;
}

QSqlDatabase createDatabase(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.exists()) {
        QDir().mkpath(fi.absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            throw DbError(dberro::FicheiroBloqueado,
                          QStringLiteral("Não foi possível criar o ficheiro '%1'.").arg(path));
        f.close();
        restrictToOwner(path);
    }
    return connect(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

namespace {

// What a look at a file's path saw of it: its size and the times of its
// last change, and when the look was made (this machine's coarse clock, the
// one a local file system stamps changes with).
struct Visto {
    bool valido = false;
    off_t tamanho = 0;
    timespec modificado{}, alterado{}, quando{};
    bool operator==(const Visto& o) const
    {
        const auto igual = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return valido && o.valido && tamanho == o.tamanho && igual(modificado, o.modificado)
               && igual(alterado, o.alterado);
    }
    // Changed long enough before the look that any later write stamps the
    // file with another time (file systems stamp to 2 s at the coarsest).
    bool assente() const { return valido && alterado.tv_sec + 2 < quando.tv_sec; }
};

// The rows written through one engine handle, by table, as the engine tells
// them; `geral` moves with whatever cannot be put on one table. Used only by
// the thread that uses the handle.
using Cabecalho = std::array<unsigned char, 16>;

struct Escritas {
    std::map<QByteArray, quint64> porTabela; // name in lower case
    quint64 geral = 0;
    quint64 vistas = 0; // rows told since the last count
    qint64 total = 0;   // the engine's count of changed rows at the last count
    // The file's data version at the last count, and this connection's
    // commits since (each moves it by one; anything else is another
    // connection's write).
    unsigned dados = 0;
    unsigned commits = 0;
    // Moves with every statement run, row written, commit and rollback: while
    // it stays, nothing above can have moved.
    quint64 actividade = 0;
    // `actividade` when the data version was last read with no transaction
    // open (none: unknown).
    std::optional<quint64> actividadeNosDados;
    // `actividade` when the engine's count of changed rows was last read.
    std::optional<quint64> actividadeNoTotal;
    // Rows told, and the engine's count of changed rows, when the last
    // transaction ended: a rollback with neither moved since undid nothing.
    quint64 linhasNaTransaccao = 0;
    qint64 totalNoFim = 0;
    sqlite3* handle = nullptr;
    bool fechada = false; // the handle was closed (its address may come again)
    // Statements kept prepared, by their text; finalized as the handle closes.
    std::map<QByteArray, sqlite3_stmt*> preparadas;
    const char* ultimoNome = nullptr;
    quint64* ultimo = nullptr;
    quint64 abertura = 0; // differs for every opening of a handle
    // The file open, as it was at the path when it was opened (none for a
    // connection that the program did not open).
    bool identificado = false;
    dev_t dispositivo = 0;
    ino_t inode = 0;
    QByteArray caminho;
    // The operator action in which the file at the path, and the file's data
    // version, were last looked at (0: none).
    quint64 accaoIdentidade = 0;
    quint64 accaoDados = 0;
    // The file's header (as the engine compares it) when its data version
    // was last read.
    std::optional<Cabecalho> contador;
    // The file as the last look at the path saw it (not yet used by a check
    // of the data version), and as it was seen just before the counter was
    // last read; whether the file system stamps its changes with this
    // machine's clock.
    Visto visto, vistoNoContador;
    bool vistoPorUsar = false;
    bool relogioLocal = false;
};

QByteArray minusculas(QByteArrayView nome)
{
    QByteArray b(nome.data(), nome.size());
    for (char& c : b)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return b;
}

void aoEscrever(void* p, int, const char*, const char* tabela, sqlite3_int64)
{
    auto* e = static_cast<Escritas*>(p);
    ++e->actividade;
    ++e->vistas;
    ++e->linhasNaTransaccao;
    // The engine names a table by its own text: the same pointer row after row.
    if (tabela != e->ultimoNome || !e->ultimo) {
        e->ultimo = &e->porTabela[minusculas(tabela)];
        e->ultimoNome = tabela;
    }
    ++*e->ultimo;
}

int aoAutorizar(void* p, int accao, const char*, const char*, const char*, const char*)
{
    switch (accao) {
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        // Told when the statement is prepared: a table may be renamed,
        // rebuilt or replaced.
        ++static_cast<Escritas*>(p)->geral;
        ++static_cast<Escritas*>(p)->actividade;
        break;
    default: break;
    }
    return SQLITE_OK;
}

// The end of a transaction: what it wrote is now counted.
void fimDaTransaccao(Escritas& e)
{
    e.linhasNaTransaccao = 0;
    e.totalNoFim = sqlite3_total_changes64(e.handle);
    ++e.actividade;
}

void aoDesfazer(void* p)
{
    // Rows undone may have been read back meanwhile; a transaction that
    // wrote nothing (a refused change, a read) leaves everything as it was.
    auto* e = static_cast<Escritas*>(p);
    if (e->linhasNaTransaccao || sqlite3_total_changes64(e->handle) != e->totalNoFim) ++e->geral;
    fimDaTransaccao(*e);
}

int aoConfirmar(void* p)
{
    auto* e = static_cast<Escritas*>(p);
    ++e->commits;
    fimDaTransaccao(*e);
    return 0;
}

int aoCorrer(unsigned tipo, void* p, void*, void*)
{
    auto* e = static_cast<Escritas*>(p);
    ++e->actividade;
    if (tipo == SQLITE_TRACE_CLOSE) {
        // Told before the engine refuses to close a handle with statements.
        e->fechada = true;
        for (const auto& [texto, st] : e->preparadas) sqlite3_finalize(st);
        e->preparadas.clear();
    }
    return 0;
}

unsigned versaoDados(sqlite3* h)
{
    unsigned v = 0;
    sqlite3_file_control(h, "main", SQLITE_FCNTL_DATA_VERSION, &v);
    return v;
}

// The operator action of the calling thread (id 0: none), and the looks at
// files its checks made.
struct EstadoAccao {
    quint64 id = 0;
    int profundidade = 0;
};
thread_local EstadoAccao accaoDaThread;
thread_local Conferencias conferenciasDaThread;
std::atomic<quint64> proximaAccao{1};

// The header bytes that the engine compares to learn whether its pages are
// still the file's (change counter, page count, freelist), read through the
// engine's file without a lock (one read): every commit in rollback-journal
// mode moves the counter (a commit under way moves it before it ends), and a
// file written over in place with an equal counter differs in the others
// when the engine would see it. None for a file in write-ahead mode, whose
// commits leave them, or that cannot be read.
std::optional<Cabecalho> cabecalhoDoFicheiro(sqlite3* h)
{
    sqlite3_file* f = nullptr;
    if (sqlite3_file_control(h, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods)
        return std::nullopt;
    unsigned char b[22]; // offsets 18 to 39
    if (f->pMethods->xRead(f, b, sizeof b, 18) != SQLITE_OK || b[0] != 1 || b[1] != 1) return std::nullopt;
    Cabecalho c;
    std::copy(b + 6, b + sizeof b, c.begin());
    return c;
}

// Learns from the file itself whether another connection has committed since
// the last count, once per operator action. Outside a transaction the engine
// notices another connection's commit only when it next reads the file, so
// its data version is read now (one pragma; it changes nothing counted
// here), unless the file's header shows that nothing was committed since it
// was last read. The header itself is not read when the look at the path
// made for this check shows the file as it was just before the header was
// last read, changed long before then, on a file system that
// stamps every write with this machine's clock: no write has reached it
// since. A file that cannot be read counts as changed.
void confereDados(Escritas& e, sqlite3* h)
{
    const quint64 accao = accaoDaThread.id;
    const bool feita = accao && e.accaoDados == accao; // this action's check is made
    // Nothing has run on the handle since the data version was last read
    // outside a transaction: none is open and the version is as read then.
    const bool quieta = e.actividadeNosDados == e.actividade;
    // No transaction open, as far as known (the engine asked only when needed).
    const bool semTransaccao = quieta || (!feita && sqlite3_txn_state(h, "main") == SQLITE_TXN_NONE);
    bool lida = false; // the pragma ran (it may move the data version)
    if (!feita && semTransaccao) {
        ++conferenciasDaThread.dados;
        e.accaoDados = accao;
        const bool visto = std::exchange(e.vistoPorUsar, false);
        const bool intocado =
            visto && e.relogioLocal && e.contador && e.vistoNoContador.assente() && e.visto == e.vistoNoContador;
        if (!intocado) {
            e.vistoNoContador = visto ? e.visto : Visto{};
            ++conferenciasDaThread.leituras;
            // Read before the data version: a commit in between is seen next time.
            const std::optional<Cabecalho> contador = cabecalhoDoFicheiro(h);
            if (!contador || contador != e.contador) {
                const quint64 actividade = e.actividade;
                sqlite3_stmt* st = nullptr;
                bool lido = sqlite3_prepare_v2(h, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK;
                lido = lido && sqlite3_step(st) == SQLITE_ROW;
                sqlite3_finalize(st);
                e.actividade = actividade;
                lida = true;
                if (!lido) ++e.geral;
            }
            e.contador = contador;
        }
    }
    if (quieta && !lida) return;
    const unsigned dados = versaoDados(h);
    if (dados != e.dados + e.commits) ++e.geral; // written by another connection
    e.dados = dados;
    e.commits = 0;
    e.actividadeNosDados = semTransaccao ? std::optional<quint64>(e.actividade) : std::nullopt;
}

// Every new count of a handle differs from every earlier one, also for a
// handle at the address of a closed one.
std::atomic<quint64> proximaGeracao{1};

struct RegistoEscritas {
    std::mutex m;
    std::map<sqlite3*, std::unique_ptr<Escritas>> porHandle;
};
RegistoEscritas& registoEscritas()
{
    static auto* r = new RegistoEscritas; // lives as long as the handles
    return *r;
}

// The writes of a handle, counted up to now (the file not looked at).
Escritas& registoDe(sqlite3* h)
{
    thread_local sqlite3* ultimoHandle = nullptr;
    thread_local Escritas* ultimas = nullptr;
    Escritas* e = ultimoHandle == h ? ultimas : nullptr;
    // The handle this thread last saw, hooked and told closed by none, is
    // still the one hooked.
    const bool mesma = e && e->handle == h && !e->fechada;
    if (!e) {
        RegistoEscritas& r = registoEscritas();
        const std::lock_guard<std::mutex> fecho(r.m);
        auto& u = r.porHandle[h];
        if (!u) u = std::make_unique<Escritas>();
        e = u.get();
        ultimoHandle = h;
        ultimas = e;
    }
    // The hook answers with what it held: another value is a new handle
    // (a closed one's address reused) or a hook set by someone else.
    if (!mesma && sqlite3_update_hook(h, aoEscrever, e) != e) {
        // The statements kept on a handle still open stay its own.
        auto preparadas = e->handle == h && !e->fechada ? std::move(e->preparadas) : decltype(e->preparadas){};
        *e = Escritas{};
        e->preparadas = std::move(preparadas);
        e->handle = h;
        e->geral = proximaGeracao.fetch_add(1 << 20);
        e->abertura = e->geral;
        sqlite3_set_authorizer(h, aoAutorizar, e);
        sqlite3_rollback_hook(h, aoDesfazer, e);
        sqlite3_commit_hook(h, aoConfirmar, e);
        sqlite3_trace_v2(h, SQLITE_TRACE_STMT | SQLITE_TRACE_CLOSE, aoCorrer, e);
        e->total = e->totalNoFim = sqlite3_total_changes64(h);
        e->dados = versaoDados(h);
    }
    // Rows are changed only by statements, each of which moves `actividade`.
    if (e->actividadeNoTotal == e->actividade) return *e;
    e->actividadeNoTotal = e->actividade;
    const qint64 total = sqlite3_total_changes64(h);
    if (total != e->total) {
        // Rows the engine changed without telling their table (a whole
        // table emptied at once, a table without rowids).
        if (quint64(total - e->total) != e->vistas) ++e->geral;
        e->total = total;
        e->vistas = 0;
    } else if (e->vistas) {
        ++e->geral;
        e->vistas = 0;
    }
    return *e;
}

quint64 aberturaDe(sqlite3* h) { return registoDe(h).abertura; }

enum class NoCaminho { Mesmo, Outro, Nenhum };

// What is at `caminho` (the file open's path, or another that names it):
// the file open, another one, or nothing. What it shows of the file open is
// kept for the next check of the data version.
NoCaminho olhaCaminho(Escritas& e, const char* caminho)
{
    struct stat st = {};
    e.vistoPorUsar = false;
    if (::stat(caminho, &st) != 0) return errno == ENOENT ? NoCaminho::Nenhum : NoCaminho::Mesmo;
    if (st.st_dev != e.dispositivo || st.st_ino != e.inode) return NoCaminho::Outro;
    e.visto.valido = true;
    e.visto.tamanho = st.st_size;
    e.visto.modificado = st.st_mtim;
    e.visto.alterado = st.st_ctim;
    clock_gettime(CLOCK_REALTIME_COARSE, &e.visto.quando);
    e.vistoPorUsar = true;
    return NoCaminho::Mesmo;
}

// What is at the path of the file open. A connection with no identity
// counts as the same.
NoCaminho noCaminho(Escritas& e)
{
    if (!e.identificado) return NoCaminho::Mesmo;
    return olhaCaminho(e, e.caminho.constData());
}

// File systems that stamp a file's changes with this machine's clock (not
// a server's).
bool relogioLocal(const char* caminho)
{
    struct statfs fs = {};
    if (::statfs(caminho, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0x01021994: // tmpfs
    case 0xF2F52010: // f2fs
    case 0x2FC12FC1: // zfs
        return true;
    default: return false;
    }
}

// Notes which file the connection has open: the one at its path, when the
// path shows the same file before and after the engine says that the file
// it holds is still there (not moved, not replaced).
bool identifica(sqlite3* h, const QString& file)
{
    Escritas& e = registoDe(h);
    e.identificado = false;
    e.caminho = QFile::encodeName(file);
    struct stat antes = {};
    struct stat depois = {};
    int mudou = 0;
    if (::stat(e.caminho.constData(), &antes) != 0) return false;
    if (sqlite3_file_control(h, "main", SQLITE_FCNTL_HAS_MOVED, &mudou) != SQLITE_OK) mudou = 0;
    if (mudou || ::stat(e.caminho.constData(), &depois) != 0 || antes.st_dev != depois.st_dev
        || antes.st_ino != depois.st_ino)
        return false;
    e.dispositivo = antes.st_dev;
    e.inode = antes.st_ino;
    e.relogioLocal = relogioLocal(e.caminho.constData());
    e.identificado = true;
    e.accaoIdentidade = accaoDaThread.id;
    return true;
}

DbError semFicheiro(const QString& file)
{
    return DbError(dberro::FicheiroNaoEncontrado,
                   QStringLiteral("Não foi possível encontrar o ficheiro '%1'.").arg(QDir::toNativeSeparators(file)));
}

// A connection whose file was opened just as another program put another
// one at its path is opened once more.
void identificaAberto(const QSqlDatabase& db, const QString& file)
{
    if (identifica(sqliteHandle(db), file)) return;
    QSqlDatabase d = db;
    d.close();
    if (!d.open())
        throw DbError(dberro::FicheiroBloqueado,
                      QStringLiteral("Não foi possível abrir o ficheiro '%1': %2").arg(file, d.lastError().text()));
    registerFunctions(d);
    if (!identifica(sqliteHandle(d), file))
        throw DbError(dberro::FicheiroSubstituido,
                      QStringLiteral("O ficheiro '%1' foi substituído por outro programa enquanto era aberto.")
                          .arg(QDir::toNativeSeparators(file)));
}

// Lets go of a file that another was put in place of. A write-ahead log and
// its index are named by the path, and the first connection to the new file
// would read the log's pages as its own: when no other connection has
// written the log since this one last looked, its pages are copied into the
// file left (waited for as for a lock while another program's read still
// needs them in the log) and the log emptied when nobody reads it;
// otherwise it is another's, and left alone. Closing then neither writes the
// log back nor deletes it. Throws DbError 3045, the connection left as it
// was, when the pages could not be copied: the file put in place must not
// be opened over them.
void deixaFicheiro(sqlite3* h)
{
    const Escritas& e = registoDe(h);
    sqlite3_busy_timeout(h, 0);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK) sqlite3_step(st);
    sqlite3_finalize(st);
    if (versaoDados(h) == e.dados + e.commits
        && sqlite3_wal_checkpoint_v2(h, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK) {
        // Every page copied is enough: a connection that begins reads none of them from the log.
        sqlite3_busy_timeout(h, esperaBloqueio());
        const int rc = sqlite3_wal_checkpoint_v2(h, "main", SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            const QString file = ficheiroDe(h);
            throw DbError(
                dberro::FicheiroEmUso,
                QStringLiteral("Outro programa pôs outro ficheiro no lugar de '%1', mas as últimas alterações "
                               "deste programa ainda não passaram do registo (WAL) para o ficheiro anterior, "
                               "porque outro programa ainda o está a ler: nada foi lido nem gravado no novo "
                               "ficheiro. Tente de novo quando esse programa terminar a leitura.")
                    .arg(file));
        }
    }
    sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

// Opens a connection again on the file now at its path (the program's own
// as openDatabase prepares it, a thread's with its functions). A failure
// leaves the connection closed, to be opened again at a later check.
void reabre(const QSqlDatabase& db)
{
    QSqlDatabase d = db;
    const QString file = d.databaseName();
    if (sqlite3* h = sqliteHandle(d)) deixaFicheiro(h);
    d.close();
    if (!QFileInfo::exists(file)) throw semFicheiro(file);
    if (!d.open())
        throw DbError(dberro::FicheiroBloqueado,
                      QStringLiteral("Não foi possível abrir o ficheiro '%1': %2").arg(file, d.lastError().text()));
    try {
        if (d.connectionName() == connectionName(file)) {
            preparaLigacao(d, file);
        } else {
            registerFunctions(d);
            identificaAberto(d, file);
        }
    } catch (...) {
        d.close();
        throw;
    }
}

// Whether the file at the connection's path is still the one open, once per
// operator action; another one there is opened in its place while nothing
// is under way on the connection. A connection of the program's own left
// closed by a failed reopening is opened again.
// Returns the writes of the handle open after the check (none without one).
Escritas* confereIdentidade(const QSqlDatabase& db)
{
    const auto reaberta = [&]() -> Escritas* {
        sqlite3* h = sqliteHandle(db);
        return h ? &registoDe(h) : nullptr;
    };
    sqlite3* h = sqliteHandle(db);
    if (!h) {
        const QString file = db.databaseName();
        // Still registered (not closed by closeDatabase): the same driver under its name.
        const QString nome = db.connectionName();
        if (db.isValid() && !db.isOpen() && !file.isEmpty() && nome == connectionName(file)
            && QSqlDatabase::contains(nome) && QSqlDatabase::database(nome, false).driver() == db.driver()) {
            ++conferenciasDaThread.identidade;
            reabre(db);
            return reaberta();
        }
        return nullptr;
    }
    Escritas& e = registoDe(h);
    const quint64 accao = accaoDaThread.id;
    if (accao && e.accaoIdentidade == accao) return &e;
    e.accaoIdentidade = accao;
    if (!e.identificado) return &e;
    ++conferenciasDaThread.identidade;
    const NoCaminho n = noCaminho(e);
    if (n == NoCaminho::Mesmo || sqlite3_txn_state(h, nullptr) != SQLITE_TXN_NONE) return &e;
    e.accaoIdentidade = 0;
    if (n == NoCaminho::Nenhum) throw semFicheiro(QString::fromUtf8(sqlite3_db_filename(h, "main")));
    reabre(db);
    return reaberta();
}

// The connection's writes counted up to now, its file checked first; null
// without an engine handle.
Escritas* escritasConferidas(const QSqlDatabase& db)
{
    Escritas* e = confereIdentidade(db);
    if (e) confereDados(*e, e->handle);
    return e;
}

// Paths given to openDatabase and the connection each gave, for the calling
// thread that opens (the interface's).
struct CaminhoConhecido {
    QString ligacao;
    quint64 accao = 0; // the operator action in which the path was last looked at
};
QHash<QString, CaminhoConhecido>& caminhosConhecidos()
{
    static QHash<QString, CaminhoConhecido> c;
    return c;
}

void lembraCaminho(const QString& path, const QSqlDatabase& db)
{
    caminhosConhecidos().insert(path, {db.connectionName(), accaoDaThread.id});
}

// The connection that openDatabase gave for the path while the path shows
// the file it has open (one look at the path, none more inside an operator
// action); otherwise openDatabase works it out again.
std::optional<QSqlDatabase> ligacaoDoCaminho(const QString& path)
{
    auto& conhecidos = caminhosConhecidos();
    const auto it = conhecidos.find(path);
    if (it == conhecidos.end()) return std::nullopt;
    if (!QSqlDatabase::contains(it->ligacao)) {
        conhecidos.erase(it);
        return std::nullopt;
    }
    QSqlDatabase db = QSqlDatabase::database(it->ligacao, false);
    sqlite3* h = sqliteHandle(db);
    if (!h) return std::nullopt;
    Escritas& e = registoDe(h);
    const quint64 accao = accaoDaThread.id;
    if (!e.identificado) return std::nullopt;
    if (accao && it->accao == accao && e.accaoIdentidade == accao) return db;
    ++conferenciasDaThread.identidade;
    if (olhaCaminho(e, QFile::encodeName(path).constData()) != NoCaminho::Mesmo || !e.vistoPorUsar) return std::nullopt;
    it->accao = accao;
    e.accaoIdentidade = accao;
    return db;
}

quint64 somaEscritas(const Escritas& e, const QStringList& tabelas)
{
    quint64 s = 0;
    for (const QString& t : tabelas) {
        const auto it = e.porTabela.find(minusculas(t.toUtf8()));
        if (it != e.porTabela.end()) s += it->second;
    }
    return s;
}

using MapaEscritas = std::map<QByteArray, quint64>;

} // namespace

MarcaTabelas::MarcaTabelas(const QSqlDatabase& db, const QStringList& tabelas) : tabelas_(tabelas), driver_(db.driver())
{
    Escritas* conferidas = escritasConferidas(db);
    if (!conferidas) return;
    Escritas& e = *conferidas;
    handle_ = e.handle;
    escritasDaLigacao_ = &e;
    geral_ = e.geral;
    escritas_ = somaEscritas(e, tabelas_);
    total_ = e.total;
    actividade_ = e.actividade;
}

bool MarcaTabelas::valida(const QSqlDatabase& db)
{
    // Nothing has run on the connection since it was last found valid: only
    // another connection's commit can have changed the tables.
    auto* marcadas = static_cast<Escritas*>(escritasDaLigacao_);
    if (marcadas && db.driver() == driver_ && !marcadas->fechada && marcadas->actividade == actividade_
        && marcadas->geral == geral_) {
        // Within an action whose check of the file is made, nothing more to learn.
        const quint64 accao = accaoDaThread.id;
        if (accao && marcadas->accaoDados == accao && marcadas->accaoIdentidade == accao) return true;
        confereIdentidade(db);
        if (marcadas->fechada || marcadas->geral != geral_) return false; // opened again
        confereDados(*marcadas, handle_);
        return marcadas->geral == geral_;
    }
    const Escritas* conferidas = escritasConferidas(db);
    if (!conferidas || conferidas->handle != handle_) return false;
    const Escritas& e = *conferidas;
    if (&e != marcadas || e.geral != geral_) return false;
    if (e.total != total_) {
        // Rows were written since: to these tables?
        if (somaEscritas(e, tabelas_) != escritas_) return false;
        total_ = e.total;
    }
    actividade_ = e.actividade;
    return true;
}

InstantaneoTabelas::InstantaneoTabelas(const QSqlDatabase& db)
{
    const Escritas* conferidas = escritasConferidas(db);
    if (!conferidas) return;
    const Escritas& e = *conferidas;
    handle_ = e.handle;
    geral_ = e.geral;
    porTabela_ = std::make_shared<const MapaEscritas>(e.porTabela);
}

std::optional<MarcaTabelas> InstantaneoTabelas::marcaSeIgual(const QSqlDatabase& db, const QStringList& tabelas) const
{
    const Escritas* conferidas = escritasConferidas(db);
    if (!conferidas || conferidas->handle != handle_) return std::nullopt;
    const Escritas& e = *conferidas;
    if (e.geral != geral_) return std::nullopt;
    const auto& antes = *std::static_pointer_cast<const MapaEscritas>(porTabela_);
    for (const QString& t : tabelas) {
        const QByteArray n = minusculas(t.toUtf8());
        const auto a = antes.find(n);
        const auto d = e.porTabela.find(n);
        if ((a == antes.end() ? 0 : a->second) != (d == e.porTabela.end() ? 0 : d->second)) return std::nullopt;
    }
    return MarcaTabelas(db, tabelas);
}

void confereLigacao(const QSqlDatabase& db) { escritasConferidas(db); }

AccaoOperador::AccaoOperador()
{
    if (accaoDaThread.profundidade++ == 0) accaoDaThread.id = proximaAccao.fetch_add(1);
}

AccaoOperador::~AccaoOperador()
{
    if (--accaoDaThread.profundidade == 0) accaoDaThread.id = 0;
}

Conferencias conferenciasFeitas() { return conferenciasDaThread; }

namespace {

struct Guardado {
    MarcaTabelas marca;
    std::shared_ptr<const void> dados;
};

struct Guardados {
    std::mutex m;
    std::map<QString, std::function<void()>> antecipadas; // by connection name
    // Connection name -> what is kept for it, by key. Each connection's
    // items are used only by its thread, which holds the one in use while
    // another thread may let the connection's items go.
    std::map<QString, std::map<QString, std::shared_ptr<Guardado>>> porLigacao;
};
Guardados& guardados()
{
    static auto* g = new Guardados;
    return *g;
}

// Moves whenever items are let go: what a thread found before no longer counts.
std::atomic<quint64> geracaoGuardados{1};

std::shared_ptr<Guardado> guardadoDe(const QString& ligacao, const QString& chave)
{
    // The calling thread's last finds, while nothing was let go since.
    struct Achado {
        QString ligacao, chave;
        quint64 geracao = 0;
        std::weak_ptr<Guardado> item;
    };
    thread_local std::array<Achado, 8> achados;
    thread_local std::size_t proximo = 0;
    const quint64 geracao = geracaoGuardados.load(std::memory_order_acquire);
    for (const Achado& a : achados)
        if (a.geracao == geracao && a.chave == chave && a.ligacao == ligacao)
            if (std::shared_ptr<Guardado> p = a.item.lock()) return p;
    Guardados& g = guardados();
    const std::lock_guard<std::mutex> fecho(g.m);
    std::shared_ptr<Guardado>& p = g.porLigacao[ligacao][chave];
    if (!p) p = std::make_shared<Guardado>();
    achados[proximo++ % achados.size()] = {ligacao, chave, geracao, p};
    return p;
}

void esqueceLigacao(const QString& ligacao)
{
    Guardados& g = guardados();
    const std::lock_guard<std::mutex> fecho(g.m);
    g.porLigacao.erase(ligacao);
    ++geracaoGuardados;
}

} // namespace

void defineLeituraAntecipada(const QString& ligacao, std::function<void()> aguarda)
{
    Guardados& g = guardados();
    const std::lock_guard<std::mutex> fecho(g.m);
    if (aguarda)
        g.antecipadas[ligacao] = std::move(aguarda);
    else
        g.antecipadas.erase(ligacao);
}

std::shared_ptr<const void> guardadoDaLigacao(const QSqlDatabase& db, const QString& chave, const QStringList& tabelas,
                                              const std::function<std::shared_ptr<const void>()>& carrega)
{
    std::shared_ptr<Guardado> item = guardadoDe(db.connectionName(), chave);
    const auto valido = [&] { return item->dados && item->marca.tabelas() == tabelas && item->marca.valida(db); };
    bool valida = valido();
    if (!valida) {
        // What is being read ahead rather than a second reading.
        std::function<void()> aguarda;
        {
            Guardados& gs = guardados();
            const std::lock_guard<std::mutex> fecho(gs.m);
            const auto it = gs.antecipadas.find(db.connectionName());
            if (it != gs.antecipadas.end()) {
                aguarda = std::move(it->second);
                gs.antecipadas.erase(it);
            }
        }
        if (aguarda) {
            aguarda();
            item = guardadoDe(db.connectionName(), chave);
            valida = valido();
        }
    }
    Guardado& g = *item;
    if (!valida) {
        g.dados.reset();
        // Marked before reading: a write during the reading is not missed.
        MarcaTabelas marca(db, tabelas);
        g.dados = carrega();
        g.marca = std::move(marca);
    }
    return g.dados;
}

std::vector<GuardadoSolto> largaGuardados(const QSqlDatabase& db)
{
    std::vector<GuardadoSolto> itens;
    Guardados& g = guardados();
    const std::lock_guard<std::mutex> fecho(g.m);
    const auto it = g.porLigacao.find(db.connectionName());
    if (it == g.porLigacao.end()) return itens;
    ++geracaoGuardados;
    for (auto& [chave, guardado] : it->second)
        if (guardado->dados) itens.push_back({chave, guardado->marca.tabelas(), std::move(guardado->dados)});
    g.porLigacao.erase(it);
    return itens;
}

int acolheGuardados(const QSqlDatabase& db, std::vector<GuardadoSolto> itens, const InstantaneoTabelas& antes)
{
    int acolhidos = 0;
    for (GuardadoSolto& item : itens) {
        const std::shared_ptr<Guardado> guardado = guardadoDe(db.connectionName(), item.chave);
        Guardado& g = *guardado;
        if (g.dados && g.marca.tabelas() == item.tabelas && g.marca.valida(db)) continue; // read here meanwhile
        std::optional<MarcaTabelas> marca = antes.marcaSeIgual(db, item.tabelas);
        if (!marca) continue;
        g.marca = std::move(*marca);
        g.dados = std::move(item.dados);
        ++acolhidos;
    }
    return acolhidos;
}

QSqlDatabase abreLigacaoDaThread(const QString& caminho, const QString& nome)
{
    const QString file = workingFile(caminho);
    QSqlDatabase db = abreLigacao(nome, file, QStringLiteral("QSQLITE_OPEN_READONLY;"));
    try {
        registerFunctions(db);
        identificaAberto(db, file);
    } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(nome);
        throw;
    }
    return db;
}

void fechaLigacaoDaThread(const QString& nome)
{
    esqueceLigacao(nome);
    {
        QSqlDatabase db = QSqlDatabase::database(nome, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
}

void closeDatabase(const QString& path)
{
    QString file;
    try {
        file = workingFile(path);
    } catch (const DbError&) {
        return;
    }
    const QString name = openNames().take(file);
    if (name.isEmpty()) return;
    esqueceLigacao(name);
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void closeAllDatabases()
{
    const auto names = openNames().values();
    openNames().clear();
    {
        Guardados& g = guardados();
        const std::lock_guard<std::mutex> fecho(g.m);
        g.porLigacao.clear();
        ++geracaoGuardados;
    }
    for (const QString& name : names) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

QString programFolder()
{
    const QString env = qEnvironmentVariable("VORN_HOME");
    if (!env.isEmpty()) return QDir(env).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString bdFolder() { return QDir(programFolder()).filePath(QStringLiteral("bd")); }

QString resolveInBd(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    const auto refuse = [&] {
        return DbError(
            dberro::CaminhoRecusado,
            QStringLiteral("Caminho da base de dados inválido: '%1' tem de ficar dentro da pasta bd.").arg(name));
    };
    if (n.startsWith(QLatin1Char('/')) || drive.match(n).hasMatch() || n.contains(QChar(0))) throw refuse();
    const QStringList parts = n.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& p : parts)
        if (p == QLatin1String("..")) throw refuse();
    const QString bd = bdFolder();
    return parts.isEmpty() ? bd : QDir::cleanPath(QDir(bd).filePath(parts.join(QLatin1Char('/'))));
}

namespace {

// Whether the engine drops a leading U+FEFF of UTF-16 text bound as Qt binds
// it; asked once.
bool motorTiraMarca()
{
    static const bool tira = [] {
        bool r = true;
        sqlite3* h = nullptr;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_open(":memory:", &h) == SQLITE_OK
            && sqlite3_prepare_v2(h, "SELECT length(?)", -1, &st, nullptr) == SQLITE_OK) {
            static const char16_t marcado[] = {0xFEFF, u'a'};
            sqlite3_bind_text16(st, 1, marcado, int(sizeof marcado), SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW) r = sqlite3_column_int(st, 0) == 1;
        }
        sqlite3_finalize(st);
        sqlite3_close(h);
        return r;
    }();
    return tira;
}

} // namespace

void ligaValor(QSqlQuery& q, int i, const QVariant& valor)
{
    switch (valor.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QByteArray: break; // not text
    default:
        // Qt binds anything else as its text: one that begins with a mark
        // gets a mark of its own, which the engine drops.
        if (!valor.isNull()) {
            const QString t = valor.toString();
            if (!t.isEmpty() && (t.front() == QChar(0xFEFF) || t.front() == QChar(0xFFFE)) && motorTiraMarca()) {
                q.bindValue(i, QString(QChar(0xFEFF)) + t);
                return;
            }
        }
    }
    q.bindValue(i, valor);
}

QSqlQuery query(const QSqlDatabase& db, const QString& sql, const QVariantList& valores)
{
    std::optional<Transaction> propria; // for a write outside a transaction
    if (foraDeTransaccao(db)) {
        confereIdentidade(db);
        if (db.isOpen() && escreve(sql)) propria.emplace(db);
    }
    if (!db.isOpen()) throw DbError(dberro::FicheiroBloqueado, QStringLiteral("A base de dados não está aberta."));
    QSqlQuery q(db);
    q.setForwardOnly(false);
    const auto erro = [&] { return erroQt(q.lastError(), {ficheiroDe(sqliteHandle(db)), tabelaDe(sql)}); };
    if (!q.prepare(sql)) throw erro();
    for (int i = 0; i < valores.size(); ++i) ligaValor(q, i, valores[i]);
    if (!q.exec()) throw erro();
    if (propria) propria->commit();
    return q;
}

int exec(const QSqlDatabase& db, const QString& sql, const QVariantList& valores)
{
    QSqlQuery q = query(db, sql, valores);
    return q.numRowsAffected();
}

namespace {

// The one table that the fields of a row come from; empty when none or several.
QString tabelaDosCampos(const QSqlRecord& r)
{
    QString t;
    for (int i = 0; i < r.count(); ++i) {
        const QString n = r.field(i).tableName();
        if (n.isEmpty() || (!t.isEmpty() && n.compare(t, Qt::CaseInsensitive) != 0)) return {};
        t = n;
    }
    return t;
}

DbError faltaColuna(const QString& coluna, const QString& tabela, const QString& ficheiro)
{
    return DbError(dberro::ItemNaoEncontrado,
                   QStringLiteral("Item não encontrado nesta colecção: coluna '%1'%2%3.")
                       .arg(coluna, tabela.isEmpty() ? QString() : QStringLiteral(" da tabela '%1'").arg(tabela),
                            ficheiro.isEmpty() ? QString() : QStringLiteral(" (ficheiro '%1')").arg(ficheiro)));
}

} // namespace

QVariant campo(const QSqlQuery& q, const QString& coluna)
{
    if (!q.isValid()) throw DbError(dberro::SemRegistoActual, QStringLiteral("Não existe registo actual."));
    const QSqlRecord r = q.record();
    const int i = r.indexOf(coluna);
    if (i < 0) {
        const QString tabela = tabelaDosCampos(r);
        throw faltaColuna(coluna, tabela.isEmpty() ? tabelaDe(q.lastQuery()) : tabela,
                          ficheiroDe(handleDe(q.driver())));
    }
    return q.value(i);
}

QVariant campo(const QSqlRecord& r, const QString& coluna)
{
    const int i = r.indexOf(coluna);
    if (i < 0) throw faltaColuna(coluna, tabelaDosCampos(r), {});
    return r.value(i);
}

namespace {

QVariant notNull(const QVariant& v, const QString& coluna)
{
    if (v.isNull())
        throw DbError(dberro::UsoInvalidoNull,
                      QStringLiteral("Utilização inválida de Null (coluna '%1').").arg(coluna));
    return v;
}

qint32 inteiroDe(const QVariant& v, const QString& coluna)
{
    bool ok = false;
    // A whole value as it stands; a fraction is rounded half to even.
    const bool inteiro = v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int
                         || v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::UInt;
    if (inteiro || v.typeId() == QMetaType::QString) {
        const qlonglong n = v.toLongLong(&ok);
        if (ok) {
            if (n < INT32_MIN || n > INT32_MAX)
                throw DbError(dberro::CapacidadeExcedida,
                              QStringLiteral("Capacidade excedida (coluna '%1').").arg(coluna));
            return static_cast<qint32>(n);
        }
    }
    const double d = v.toDouble(&ok);
    if (!ok) throw DbError(dberro::TipoIncompativel, QStringLiteral("Tipo incompatível (coluna '%1').").arg(coluna));
    try {
        return roundHalfEven32(d);
    } catch (const OverflowError&) {
        throw DbError(dberro::CapacidadeExcedida, QStringLiteral("Capacidade excedida (coluna '%1').").arg(coluna));
    }
}

double numeroDe(const QVariant& v, const QString& coluna)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) throw DbError(dberro::TipoIncompativel, QStringLiteral("Tipo incompatível (coluna '%1').").arg(coluna));
    return d;
}

} // namespace

QString campoTextoDe(const QVariant& v, const QString& coluna) { return notNull(v, coluna).toString(); }
qint32 campoInteiroDe(const QVariant& v, const QString& coluna) { return inteiroDe(notNull(v, coluna), coluna); }
double campoNumeroDe(const QVariant& v, const QString& coluna) { return numeroDe(notNull(v, coluna), coluna); }
QString campoTexto(const QSqlQuery& q, const QString& coluna) { return campoTextoDe(campo(q, coluna), coluna); }
qint32 campoInteiro(const QSqlQuery& q, const QString& coluna) { return campoInteiroDe(campo(q, coluna), coluna); }
double campoNumero(const QSqlQuery& q, const QString& coluna) { return campoNumeroDe(campo(q, coluna), coluna); }
QString campoTexto(const QSqlRecord& r, const QString& coluna) { return campoTextoDe(campo(r, coluna), coluna); }
qint32 campoInteiro(const QSqlRecord& r, const QString& coluna) { return campoInteiroDe(campo(r, coluna), coluna); }

QString textoValor(const QVariant& v)
{
    if (v.isNull()) return QString();
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok && v.typeId() != QMetaType::QString) return numText(d);
    return v.toString();
}

QString quoteIdentifier(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

bool tableExists(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery q = query(db,
                        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') "
                                       "AND name = ? COLLATE NOCASE"),
                        {table});
    return q.next();
}

// The outermost transaction takes the write lock when it begins: a lock that
// a transaction asks for after it has read cannot be waited for (the engine
// fails at once), while this one waits as long as any other statement. An
// inner one is a savepoint of the outer.
namespace {

// A change that did not reach the file at the path: another program put
// another file there, or took it away.
DbError naoGravada(sqlite3* h, NoCaminho n)
{
    const QString file = ficheiroDe(h);
    if (n == NoCaminho::Nenhum)
        return DbError(dberro::FicheiroNaoEncontrado,
                       QStringLiteral("A alteração não foi gravada: o ficheiro '%1' deixou de existir enquanto ela "
                                      "era feita.")
                           .arg(file));
    return erroSqlite(SQLITE_READONLY_DBMOVED, {}, {file, {}});
}

// Throws naoGravada unless the outermost transaction's writes go to the file
// at the path.
void exigeNoCaminho(sqlite3* h)
{
    const NoCaminho n = noCaminho(registoDe(h));
    if (n != NoCaminho::Mesmo) throw naoGravada(h, n);
}

// BEGIN IMMEDIATE; with the write lock held, the file locked must be the one
// at the path: when another program put another file there, the lock is let
// go and taken on that file, opened in place of the other.
void comecaEscrita(const QSqlDatabase& db)
{
    for (int vez = 0;; ++vez) {
        sqlite3* h = sqliteHandle(db);
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) throw erroQt(q.lastError(), {ficheiroDe(h), {}});
        const NoCaminho n = noCaminho(registoDe(h));
        if (n == NoCaminho::Mesmo) return;
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        if (n == NoCaminho::Nenhum || vez > 0 || sqlite3_txn_state(h, nullptr) != SQLITE_TXN_NONE)
            throw naoGravada(h, n);
        reabre(db);
    }
}

} // namespace

Transaction::Transaction(const QSqlDatabase& db) : db_(db)
{
    static int seq = 0;
    sqlite3* h = sqliteHandle(db_);
    externa_ = h && sqlite3_get_autocommit(h);
    nome_ = QStringLiteral("vorn_tx_%1").arg(++seq);
    if (externa_) {
        comecaEscrita(db_);
    } else {
        QSqlQuery q(db_);
        if (!q.exec(QStringLiteral("SAVEPOINT ") + nome_)) throw erroQt(q.lastError(), {ficheiroDe(h), {}});
    }
    open_ = true;
}

Transaction::~Transaction()
{
    if (!open_) return;
    QSqlQuery q(db_);
    if (externa_) {
        q.exec(QStringLiteral("ROLLBACK"));
    } else {
        q.exec(QStringLiteral("ROLLBACK TO ") + nome_);
        q.exec(QStringLiteral("RELEASE ") + nome_);
    }
}

void Transaction::commit()
{
    if (!open_) return;
    sqlite3* h = sqliteHandle(db_);
    // Another file put at the path since the lock was taken: rolled back by
    // the destructor. Put there during the commit: the change went to the
    // file left, and is told as not made.
    if (externa_) exigeNoCaminho(h);
    QSqlQuery q(db_);
    if (!q.exec(externa_ ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + nome_))
        throw erroQt(q.lastError(), {ficheiroDe(h), {}});
    open_ = false;
    if (externa_) exigeNoCaminho(h);
}

sqlite3_stmt* preparadaGuardada(sqlite3* h, const QByteArray& texto)
{
    Escritas& e = registoDe(h);
    sqlite3_stmt*& st = e.preparadas[texto];
    if (!st
        && sqlite3_prepare_v3(h, texto.constData(), int(texto.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr)
               != SQLITE_OK) {
        sqlite3_finalize(st);
        e.preparadas.erase(texto);
        return nullptr;
    }
    return st;
}

} // namespace vorn::platform
