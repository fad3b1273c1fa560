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

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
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

namespace {

// Appends the full canonical decomposition of `c`.
void decompoe(char32_t c, std::vector<char32_t>& out)
{
    if (QChar::decompositionTag(c) != QChar::Canonical) {
        out.push_back(c);
        return;
    }
    const QString d = QChar::decomposition(c);
    for (char32_t p : d.toUcs4()) decompoe(p, out);
}

// The canonical decomposition (NFD) of a text, in time linear in the text.
std::vector<char32_t> decomposicao(QStringView texto)
{
    std::vector<char32_t> d;
    d.reserve(std::size_t(texto.size()));
    for (char32_t c : texto.toUcs4()) decompoe(c, d);
    // Canonical order: each run of combining marks by combining class, stably.
    for (std::size_t i = 0; i < d.size();) {
        std::size_t j = i;
        while (j < d.size() && QChar::combiningClass(d[j]) != 0) ++j;
        if (j - i > 1)
            std::stable_sort(d.begin() + std::ptrdiff_t(i), d.begin() + std::ptrdiff_t(j), [](char32_t a, char32_t b) {
                return QChar::combiningClass(a) < QChar::combiningClass(b);
            });
        i = j == i ? i + 1 : j;
    }
    return d;
}

void junta(QString& out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

// The primary composite of a starter and the character after it, or 0 when
// there is none; each pair asked of Qt once per thread.
char32_t composto(char32_t inicial, char32_t c)
{
    thread_local QHash<quint64, char32_t> pares;
    const quint64 chave = (quint64(inicial) << 32) | c;
    const auto it = pares.constFind(chave);
    if (it != pares.cend()) return *it;
    QString par;
    junta(par, inicial);
    junta(par, c);
    const QList<uint> n = par.normalized(QString::NormalizationForm_C).toUcs4();
    const char32_t r = n.size() == 1 ? char32_t(n.front()) : 0;
    if (pares.size() < 65536) pares.insert(chave, r);
    return r;
}

// The canonical composition (NFC) of a text in canonical order, in time
// linear in the text (Qt's own normalization is quadratic in the characters
// it decomposes).
QString composicao(const std::vector<char32_t>& d)
{
    QString out;
    out.reserve(qsizetype(d.size()));
    std::vector<char32_t> r;
    r.reserve(d.size());
    std::size_t inicial = 0; // place in r of the last starter
    bool temInicial = false;
    int ultimaClasse = 0;
    for (char32_t c : d) {
        const int classe = QChar::combiningClass(c);
        // A mark joins the last starter when nothing between blocks it.
        const bool livre = temInicial && (r.size() == inicial + 1 || (ultimaClasse != 0 && ultimaClasse < classe));
        if (const char32_t k = livre ? composto(r[inicial], c) : 0) {
            r[inicial] = k;
            continue;
        }
        if (classe == 0) {
            inicial = r.size();
            temInicial = true;
        }
        ultimaClasse = classe;
        r.push_back(c);
    }
    for (char32_t c : r) junta(out, c);
    return out;
}

QString folded(const QString& s) { return dobraTexto(s); }

// Base letters only (accents dropped), case folded: the first sort key, so that
// "Évora" sorts among the E's.
QString baseLetters(const QString& s) { return semMarcas(s.toCaseFolded()); }

} // namespace

QString dobraTexto(const QString& texto)
{
    QString f = texto.toCaseFolded();
    // Text below U+0300 holds no combining mark: it is composed as it stands.
    if (std::any_of(f.cbegin(), f.cend(), [](QChar c) { return c.unicode() >= 0x300; }))
        f = composicao(decomposicao(f));
    return f;
}

QString semMarcas(QStringView texto)
{
    QString out;
    out.reserve(texto.size());
    for (char32_t c : decomposicao(texto))
        if (QChar::category(c) != QChar::Mark_NonSpacing) junta(out, c);
    return out;
}

QString igualTexto(const QString& expressao)
{
    return QStringLiteral("CAST(%1 AS TEXT) = CAST(? AS TEXT) COLLATE TEXTO").arg(expressao);
}

int comparaTexto(const QString& a, const QString& b)
{
    const QString fa = folded(a), fb = folded(b);
    if (fa == fb) return 0;
    const int base = baseLetters(a).compare(baseLetters(b));
    if (base != 0) return base < 0 ? -1 : 1;
    return fa.compare(fb) < 0 ? -1 : 1;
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
    return comparaTexto(QString::fromUtf8(reinterpret_cast<const char*>(a8), n1),
                        QString::fromUtf8(reinterpret_cast<const char*>(b8), n2));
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
    for (PatternToken& p : jetTokens(folded(padrao)))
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

QString argText(sqlite3_value* v)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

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
    const bool m = (guardado ? guardado : novo.get())->casaDobrado(folded(argText(argv[1])));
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
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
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

QSqlDatabase connect(const QString& file)
{
    const QString name = connectionName(file);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen()) return db;
    }
    QSqlDatabase db = abreLigacao(name, file, QString());
    try {
        registerFunctions(db);
        // A file that is not a database, a damaged one, one that cannot be
        // read and one that another program holds locked fail here, each
        // told as what it is.
        {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                throw erroQt(q.lastError(), {QDir::toNativeSeparators(file), {}});
        }
        QSqlQuery(db).exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        openNames().insert(file, name);
        converteFicheiro(db, file);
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
            const QString t = v.toString();
            sqlite3_bind_text16(st, i, t.utf16(), int(t.size() * 2), SQLITE_TRANSIENT);
        }
    }
}

} // namespace

void percorre(const QSqlDatabase& db, const QString& sql, const QVariantList& valores,
              const std::function<void(sqlite3_stmt*)>& linha, const std::function<void(sqlite3_stmt*)>& preparada)
{
    sqlite3* h = sqliteHandle(db);
    if (!h || !db.isOpen())
        throw DbError(dberro::FicheiroBloqueado, QStringLiteral("A base de dados não está aberta."));
    const auto erro = [&] {
        return erroSqlite(sqlite3_extended_errcode(h), QString::fromUtf8(sqlite3_errmsg(h)),
                          {ficheiroDe(h), tabelaDe(sql)});
    };
    sqlite3_stmt* st = nullptr;
    const QByteArray texto = sql.toUtf8();
    const int preparado = sqlite3_prepare_v2(h, texto.constData(), int(texto.size()), &st, nullptr);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> fim(st, sqlite3_finalize);
    if (preparado != SQLITE_OK) throw erro();
    for (int i = 0; i < valores.size(); ++i) liga(st, i + 1, valores[i]);
    if (preparada) preparada(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) linha(st);
    if (rc != SQLITE_DONE) throw erro();
}

namespace {

// UTF-8 of characters only, each in its shortest form: no surrogate, no
// U+FFFE or U+FFFF, nothing beyond U+10FFFF, nothing cut short.
bool utf8BemFormado(const char* texto, int n)
{
    const auto* u = reinterpret_cast<const unsigned char*>(texto);
    int i = 0;
    while (i < n) {
        if (u[i] < 0x80) {
            ++i;
            continue;
        }
        const auto continuacao = [&](int k) { return i + k < n && (u[i + k] & 0xC0) == 0x80; };
        const unsigned char a = u[i];
        if (a >= 0xC2 && a <= 0xDF) {
            if (!continuacao(1)) return false;
            i += 2;
        } else if (a >= 0xE0 && a <= 0xEF) {
            if (!continuacao(1) || !continuacao(2)) return false;
            const unsigned char b = u[i + 1];
            if ((a == 0xE0 && b < 0xA0) || (a == 0xED && b >= 0xA0)) return false; // too long, a surrogate
            if (a == 0xEF && b == 0xBF && u[i + 2] >= 0xBE) return false;          // U+FFFE, U+FFFF
            i += 3;
        } else if (a >= 0xF0 && a <= 0xF4) {
            if (!continuacao(1) || !continuacao(2) || !continuacao(3)) return false;
            const unsigned char b = u[i + 1];
            if ((a == 0xF0 && b < 0x90) || (a == 0xF4 && b >= 0x90)) return false; // too long, beyond U+10FFFF
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

// A text column of the current row. Well-formed UTF-8 reads as the engine's
// own UTF-16 of it, without the engine converting and copying it; the engine
// reads the rest (it puts U+FFFD for what is not a character), and a text
// that begins with a byte-order mark, which Qt's decoding would drop.
QString textoDaColunaTexto(sqlite3_stmt* st, int i)
{
    const auto* u = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    const int n = sqlite3_column_bytes(st, i);
    const bool comMarca = n >= 3 && std::memcmp(u, "\xEF\xBB\xBF", 3) == 0;
    if (!comMarca && utf8BemFormado(u, n)) return QString::fromUtf8(u, n);
    return QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(st, i)), sqlite3_column_bytes16(st, i) / 2);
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
        if (fi.exists()) return fi.canonicalFilePath();
    }
    throw DbError(dberro::FicheiroNaoEncontrado,
                  QStringLiteral("Não foi possível encontrar o ficheiro '%1'.").arg(path));
}

QSqlDatabase openDatabase(const QString& path)
{
    QString file = workingFile(path);
    if (isAccessPath(path)) {
        // An open twin is used as it is; otherwise it is imported when stale.
        const QString name = connectionName(file);
        if (QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).isOpen())
            return QSqlDatabase::database(name, false);
        file = importIfNeeded(QFileInfo(path).absoluteFilePath());
    }
    if (!QFileInfo(file).isReadable())
        throw DbError(dberro::FicheiroBloqueado, QStringLiteral("Não foi possível ler o ficheiro '%1'.").arg(file));
    return connect(file);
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
    return connect(QFileInfo(path).canonicalFilePath());
}

namespace {

// The rows written through one engine handle, by table, as the engine tells
// them; `geral` moves with whatever cannot be put on one table. Used only by
// the thread that uses the handle.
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
    // Rows told, and the engine's count of changed rows, when the last
    // transaction ended: a rollback with neither moved since undid nothing.
    quint64 linhasNaTransaccao = 0;
    qint64 totalNoFim = 0;
    sqlite3* handle = nullptr;
    bool fechada = false; // the handle was closed (its address may come again)
    const char* ultimoNome = nullptr;
    quint64* ultimo = nullptr;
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
    if (tipo == SQLITE_TRACE_CLOSE) e->fechada = true;
    return 0;
}

unsigned versaoDados(sqlite3* h)
{
    unsigned v = 0;
    sqlite3_file_control(h, "main", SQLITE_FCNTL_DATA_VERSION, &v);
    return v;
}

// Learns from the file itself whether another connection has committed since
// the last count. Outside a transaction the engine notices another
// connection's commit only when it next reads the file, so its data version
// is read now (one pragma; it changes nothing counted here). A file that
// cannot be read counts as changed.
void confereFicheiro(Escritas& e, sqlite3* h)
{
    if (sqlite3_txn_state(h, "main") == SQLITE_TXN_NONE) {
        const quint64 actividade = e.actividade;
        sqlite3_stmt* st = nullptr;
        bool lido = sqlite3_prepare_v2(h, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK;
        lido = lido && sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        e.actividade = actividade;
        if (!lido) ++e.geral;
    }
    const unsigned dados = versaoDados(h);
    if (dados != e.dados + e.commits) ++e.geral; // written by another connection
    e.dados = dados;
    e.commits = 0;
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

// The writes of a handle, counted up to now.
Escritas& escritasDe(sqlite3* h)
{
    thread_local sqlite3* ultimoHandle = nullptr;
    thread_local Escritas* ultimas = nullptr;
    Escritas* e = ultimoHandle == h ? ultimas : nullptr;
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
    if (sqlite3_update_hook(h, aoEscrever, e) != e) {
        *e = Escritas{};
        e->handle = h;
        e->geral = proximaGeracao.fetch_add(1 << 20);
        sqlite3_set_authorizer(h, aoAutorizar, e);
        sqlite3_rollback_hook(h, aoDesfazer, e);
        sqlite3_commit_hook(h, aoConfirmar, e);
        sqlite3_trace_v2(h, SQLITE_TRACE_STMT | SQLITE_TRACE_CLOSE, aoCorrer, e);
        e->total = e->totalNoFim = sqlite3_total_changes64(h);
        e->dados = versaoDados(h);
    }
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
    confereFicheiro(*e, h);
    return *e;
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

MarcaTabelas::MarcaTabelas(const QSqlDatabase& db, const QStringList& tabelas)
    : tabelas_(tabelas), handle_(sqliteHandle(db)), driver_(db.driver())
{
    if (!handle_) return;
    Escritas& e = escritasDe(handle_);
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
        confereFicheiro(*marcadas, handle_);
        return marcadas->geral == geral_;
    }
    sqlite3* h = sqliteHandle(db);
    if (!h || h != handle_) return false;
    const Escritas& e = escritasDe(h);
    if (&e != marcadas || e.geral != geral_) return false;
    if (e.total != total_) {
        // Rows were written since: to these tables?
        if (somaEscritas(e, tabelas_) != escritas_) return false;
        total_ = e.total;
    }
    actividade_ = e.actividade;
    return true;
}

InstantaneoTabelas::InstantaneoTabelas(const QSqlDatabase& db) : handle_(sqliteHandle(db))
{
    if (!handle_) return;
    const Escritas& e = escritasDe(handle_);
    geral_ = e.geral;
    porTabela_ = std::make_shared<const MapaEscritas>(e.porTabela);
}

std::optional<MarcaTabelas> InstantaneoTabelas::marcaSeIgual(const QSqlDatabase& db, const QStringList& tabelas) const
{
    sqlite3* h = sqliteHandle(db);
    if (!h || h != handle_) return std::nullopt;
    const Escritas& e = escritasDe(h);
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

std::shared_ptr<Guardado> guardadoDe(const QString& ligacao, const QString& chave)
{
    Guardados& g = guardados();
    const std::lock_guard<std::mutex> fecho(g.m);
    std::shared_ptr<Guardado>& p = g.porLigacao[ligacao][chave];
    if (!p) p = std::make_shared<Guardado>();
    return p;
}

void esqueceLigacao(const QString& ligacao)
{
    Guardados& g = guardados();
    const std::lock_guard<std::mutex> fecho(g.m);
    g.porLigacao.erase(ligacao);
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
    if (!valido()) {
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
        }
    }
    Guardado& g = *item;
    if (!valido()) {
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
    QSqlDatabase db = abreLigacao(nome, workingFile(caminho), QStringLiteral("QSQLITE_OPEN_READONLY;"));
    try {
        registerFunctions(db);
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

QSqlQuery query(const QSqlDatabase& db, const QString& sql, const QVariantList& valores)
{
    if (!db.isOpen()) throw DbError(dberro::FicheiroBloqueado, QStringLiteral("A base de dados não está aberta."));
    QSqlQuery q(db);
    q.setForwardOnly(false);
    const auto erro = [&] { return erroQt(q.lastError(), {ficheiroDe(sqliteHandle(db)), tabelaDe(sql)}); };
    if (!q.prepare(sql)) throw erro();
    for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
    if (!q.exec()) throw erro();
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
Transaction::Transaction(const QSqlDatabase& db) : db_(db)
{
    static int seq = 0;
    sqlite3* h = sqliteHandle(db_);
    externa_ = h && sqlite3_get_autocommit(h);
    nome_ = QStringLiteral("vorn_tx_%1").arg(++seq);
    QSqlQuery q(db_);
    if (!q.exec(externa_ ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT ") + nome_))
        throw erroQt(q.lastError(), {ficheiroDe(h), {}});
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
    QSqlQuery q(db_);
    if (!q.exec(externa_ ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + nome_))
        throw erroQt(q.lastError(), {ficheiroDe(sqliteHandle(db_)), {}});
    open_ = false;
}

} // namespace vorn::platform
