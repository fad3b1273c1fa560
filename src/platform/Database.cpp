#include "platform/Database.h"

#include "platform/AccessImport.h"
#include "platform/NumText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QStandardPaths>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <vector>

namespace vorn::platform {

DbError::DbError(int n, const QString& d)
    : std::runtime_error(QString::number(n).append(QLatin1String(" - ")).append(d).toStdString()),
      numero(n), descricao(d)
{
}

QString DbError::texto(const QString& separador) const
{
    return QString::number(numero) + separador + descricao;
}

DbError capacidadeExcedida()
{
    return DbError(dberro::CapacidadeExcedida, QStringLiteral("Capacidade excedida."));
}

namespace {

// Text folded for comparisons: case folded, accents kept.
QString folded(const QString& s) { return s.toCaseFolded(); }

// Base letters only (accents dropped), case folded: the first sort key, so that
// "Évora" sorts among the E's.
QString baseLetters(const QString& s)
{
    const QString d = s.toCaseFolded().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    return out;
}

} // namespace

int comparaTexto(const QString& a, const QString& b)
{
    const QString fa = folded(a), fb = folded(b);
    if (fa == fb)
        return 0;
    const int base = baseLetters(a).compare(baseLetters(b));
    if (base != 0)
        return base < 0 ? -1 : 1;
    return fa.compare(fb) < 0 ? -1 : 1;
}

namespace {

int compareNoCase(void*, int n1, const void* p1, int n2, const void* p2)
{
    const auto* a8 = static_cast<const unsigned char*>(p1);
    const auto* b8 = static_cast<const unsigned char*>(p2);
    // Plain ASCII on both sides (most keys): fold by hand.
    bool ascii = true;
    for (int i = 0; ascii && i < n1; ++i)
        ascii = a8[i] < 0x80;
    for (int i = 0; ascii && i < n2; ++i)
        ascii = b8[i] < 0x80;
    if (ascii) {
        const int n = std::min(n1, n2);
        for (int i = 0; i < n; ++i) {
            const int ca = std::tolower(a8[i]), cb = std::tolower(b8[i]);
            if (ca != cb)
                return ca < cb ? -1 : 1;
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
    QString set;      // Set: single characters, and ranges as "a-z" triples in `ranges`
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
            for (int i = 0; !in && i + 1 < ranges.size(); i += 2)
                in = x >= ranges[i] && x <= ranges[i + 1];
            return in != negated;
        }
        case Star: break;
        }
        return false;
    }
};

// Wildcard match without exponential backtracking: on a mismatch only the
// last run of "any characters" is stretched by one.
bool matchTokens(const std::vector<PatternToken>& t, QStringView str)
{
    size_t p = 0;
    int s = 0;
    long starP = -1;
    int starS = 0;
    while (s < str.size()) {
        if (p < t.size() && t[p].kind == PatternToken::Star) {
            starP = long(p++);
            starS = s;
        } else if (p < t.size() && t[p].matches(str[s])) {
            ++p;
            ++s;
        } else if (starP >= 0) {
            p = size_t(starP) + 1;
            s = ++starS;
        } else {
            return false;
        }
    }
    while (p < t.size() && t[p].kind == PatternToken::Star)
        ++p;
    return p == t.size();
}

// LIKE: "%", "_" and an optional escape character.
std::vector<PatternToken> likeTokens(const QString& pat, QChar esc, bool hasEsc)
{
    std::vector<PatternToken> t;
    for (int i = 0; i < pat.size(); ++i) {
        const QChar p = pat[i];
        if (hasEsc && p == esc && i + 1 < pat.size())
            t.push_back({PatternToken::Literal, pat[++i], {}, {}});
        else if (p == u'%')
            t.push_back({PatternToken::Star, {}, {}, {}});
        else if (p == u'_')
            t.push_back({PatternToken::Any, {}, {}, {}});
        else
            t.push_back({PatternToken::Literal, p, {}, {}});
    }
    return t;
}

// Jet wildcards: "*" any run, "?" one character, "#" one digit, "[abc]",
// "[a-z]" and "[!abc]" one character of (or not of) a list; a "[" without
// its "]" stands for itself.
std::vector<PatternToken> jetTokens(const QString& pat)
{
    std::vector<PatternToken> t;
    for (int i = 0; i < pat.size(); ++i) {
        const QChar p = pat[i];
        if (p == u'*') {
            t.push_back({PatternToken::Star, {}, {}, {}});
        } else if (p == u'?') {
            t.push_back({PatternToken::Any, {}, {}, {}});
        } else if (p == u'#') {
            t.push_back({PatternToken::Digit, {}, {}, {}});
        } else if (p == u'[' && pat.indexOf(u']', i + 1) > 0) {
            const int fim = pat.indexOf(u']', i + 1);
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
    if (soLetras)
        k->forma = estrelaInicio ? (b == a ? Tokens::Todos : (estrelaFim ? Tokens::Contem : Tokens::Geral))
                                 : (estrelaFim ? Tokens::Comeca : Tokens::Igual);
    tokens_ = std::move(k);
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
    if (!guardado)
        novo = std::make_unique<PadraoJet>(argText(argv[0]));
    const bool m = (guardado ? guardado : novo.get())->casaDobrado(folded(argText(argv[1])));
    if (novo)
        sqlite3_set_auxdata(ctx, 0, novo.release(), [](void* p) { delete static_cast<PadraoJet*>(p); });
    sqlite3_result_int(ctx, m ? 1 : 0);
}

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // like(pattern, string [, escape])
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QChar esc;
    bool hasEsc = false;
    if (argc == 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
        const QString e = argText(argv[2]);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        esc = e[0];
        hasEsc = true;
    }
    const bool m = matchTokens(likeTokens(folded(argText(argv[0])), esc, hasEsc), folded(argText(argv[1])));
    sqlite3_result_int(ctx, m ? 1 : 0);
}

void registerFunctions(const QSqlDatabase& db)
{
    sqlite3* h = sqliteHandle(db);
    if (!h)
        throw DbError(dberro::ErroGeral, QStringLiteral("Motor de base de dados indisponível."));
    sqlite3_create_collation_v2(h, "NOCASE", SQLITE_UTF8, nullptr, compareNoCase, nullptr);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(h, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr, nullptr);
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

QSqlDatabase connect(const QString& file)
{
    const QString name = connectionName(file);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
    }
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const QSqlError e = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw DbError(dberro::FicheiroBloqueado,
                      QStringLiteral("Não foi possível abrir o ficheiro '%1': %2").arg(file, e.text()));
    }
    try {
        registerFunctions(db);
        // A file that is not a database (or a damaged one) fails here, not later.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            throw DbError(dberro::FormatoNaoReconhecido,
                          QStringLiteral("Formato de base de dados não reconhecido: '%1'.").arg(file));
        QSqlQuery(db).exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw;
    }
    openNames().insert(file, name);
    return db;
}

int numberFor(const QString& msg)
{
    const QString m = msg.toLower();
    if (m.contains(QLatin1String("no such table")))
        return dberro::TabelaNaoEncontrada;
    if (m.contains(QLatin1String("no such column")))
        return dberro::ItemNaoEncontrado;
    if (m.contains(QLatin1String("unique constraint")))
        return dberro::ValorDuplicado;
    if (m.contains(QLatin1String("not null constraint")))
        return dberro::CampoObrigatorio;
    if (m.contains(QLatin1String("not a database")) || m.contains(QLatin1String("malformed")))
        return dberro::FormatoNaoReconhecido;
    if (m.contains(QLatin1String("readonly")) || m.contains(QLatin1String("locked")) ||
        m.contains(QLatin1String("unable to open")))
        return dberro::FicheiroBloqueado;
    if (m.contains(QLatin1String("syntax error")) || m.contains(QLatin1String("incomplete input")))
        return dberro::ErroSintaxe;
    return dberro::ErroGeral;
}

QString descriptionFor(int numero, const QString& msg)
{
    static const QRegularExpression nameRe(QStringLiteral(":\\s*(\\S+)"));
    QString nome;
    const auto m = nameRe.match(msg);
    if (m.hasMatch())
        nome = m.captured(1);
    switch (numero) {
    case dberro::TabelaNaoEncontrada:
        return QStringLiteral("O motor de base de dados não encontra a tabela '%1'.").arg(nome);
    case dberro::ItemNaoEncontrado:
        return QStringLiteral("Item não encontrado nesta colecção: coluna '%1'.").arg(nome);
    case dberro::ValorDuplicado:
        return QStringLiteral("A alteração criaria valores duplicados em '%1'.").arg(nome);
    case dberro::CampoObrigatorio:
        return QStringLiteral("O campo '%1' não pode conter um valor Null.").arg(nome);
    case dberro::FormatoNaoReconhecido:
        return QStringLiteral("Formato de base de dados não reconhecido ou ficheiro danificado.");
    case dberro::FicheiroBloqueado:
        return QStringLiteral("Não foi possível escrever na base de dados (só de leitura ou bloqueada).");
    case dberro::ErroSintaxe:
        return QStringLiteral("Erro de sintaxe na instrução SQL (%1).").arg(msg);
    default:
        return QStringLiteral("Erro do motor de base de dados: %1").arg(msg);
    }
}

bool isAccessPath(const QString& path)
{
    const QString s = QFileInfo(path).suffix().toLower();
    return s == QLatin1String("mdb") || s == QLatin1String("accdb");
}

} // namespace

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QSqlDriver* d = db.driver();
    const QVariant v = d ? d->handle() : QVariant();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
}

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
        return errorFrom(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(h)), QSqlError::StatementError));
    };
    sqlite3_stmt* st = nullptr;
    const QByteArray texto = sql.toUtf8();
    const int preparado = sqlite3_prepare_v2(h, texto.constData(), int(texto.size()), &st, nullptr);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> fim(st, sqlite3_finalize);
    if (preparado != SQLITE_OK)
        throw erro();
    for (int i = 0; i < valores.size(); ++i)
        liga(st, i + 1, valores[i]);
    if (preparada)
        preparada(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        linha(st);
    if (rc != SQLITE_DONE)
        throw erro();
}

QVariant valorDaColuna(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    case SQLITE_NULL: return QVariant();
    default:
        return QVariant(QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(st, i)),
                                sqlite3_column_bytes16(st, i) / 2));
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

DbError errorFrom(const QSqlError& e)
{
    const QString msg = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    const int n = numberFor(msg);
    return DbError(n, descriptionFor(n, msg));
}

QString workingFile(const QString& path)
{
    const QFileInfo fi(path);
    if (!path.isEmpty() && !fi.isDir()) {
        if (isAccessPath(path))
            return accessWorkingFile(fi.absoluteFilePath());
        if (fi.exists())
            return fi.canonicalFilePath();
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
        throw DbError(dberro::FicheiroBloqueado,
                      QStringLiteral("Não foi possível ler o ficheiro '%1'.").arg(file));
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

struct Guardado {
    DataVersion versao;
    std::shared_ptr<const void> dados;
};

// Connection name -> what is kept for it, by name.
std::map<QString, std::map<QString, Guardado>>& guardados()
{
    static std::map<QString, std::map<QString, Guardado>> g;
    return g;
}

} // namespace

std::shared_ptr<const void> guardadoDaLigacao(const QSqlDatabase& db, const QString& chave,
                                              const std::function<std::shared_ptr<const void>()>& carrega)
{
    Guardado& g = guardados()[db.connectionName()][chave];
    const DataVersion versao = dataVersion(db);
    if (!g.dados || !(g.versao == versao)) {
        g.dados.reset();
        g.dados = carrega();
        g.versao = versao;
    }
    return g.dados;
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
    if (name.isEmpty())
        return;
    guardados().erase(name);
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
    guardados().clear();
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
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString bdFolder() { return QDir(programFolder()).filePath(QStringLiteral("bd")); }

QString resolveInBd(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    const auto refuse = [&] {
        return DbError(dberro::CaminhoRecusado,
                       QStringLiteral("Caminho da base de dados inválido: '%1' tem de ficar dentro da pasta bd.")
                           .arg(name));
    };
    if (n.startsWith(QLatin1Char('/')) || drive.match(n).hasMatch() || n.contains(QChar(0)))
        throw refuse();
    const QStringList parts = n.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& p : parts)
        if (p == QLatin1String(".."))
            throw refuse();
    const QString bd = bdFolder();
    return parts.isEmpty() ? bd : QDir::cleanPath(QDir(bd).filePath(parts.join(QLatin1Char('/'))));
}

QSqlQuery query(const QSqlDatabase& db, const QString& sql, const QVariantList& valores)
{
    if (!db.isOpen())
        throw DbError(dberro::FicheiroBloqueado, QStringLiteral("A base de dados não está aberta."));
    QSqlQuery q(db);
    q.setForwardOnly(false);
    if (!q.prepare(sql))
        throw errorFrom(q.lastError());
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores[i]);
    if (!q.exec())
        throw errorFrom(q.lastError());
    return q;
}

int exec(const QSqlDatabase& db, const QString& sql, const QVariantList& valores)
{
    QSqlQuery q = query(db, sql, valores);
    return q.numRowsAffected();
}

QVariant campo(const QSqlQuery& q, const QString& coluna)
{
    if (!q.isValid())
        throw DbError(dberro::SemRegistoActual, QStringLiteral("Não existe registo actual."));
    const int i = q.record().indexOf(coluna);
    if (i < 0)
        throw DbError(dberro::ItemNaoEncontrado,
                      QStringLiteral("Item não encontrado nesta colecção: coluna '%1'.").arg(coluna));
    return q.value(i);
}

QVariant campo(const QSqlRecord& r, const QString& coluna)
{
    const int i = r.indexOf(coluna);
    if (i < 0)
        throw DbError(dberro::ItemNaoEncontrado,
                      QStringLiteral("Item não encontrado nesta colecção: coluna '%1'.").arg(coluna));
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
    const bool inteiro = v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int ||
                         v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::UInt;
    if (inteiro || v.typeId() == QMetaType::QString) {
        const qlonglong n = v.toLongLong(&ok);
        if (ok) {
            if (n < INT32_MIN || n > INT32_MAX)
                throw DbError(dberro::CapacidadeExcedida, QStringLiteral("Capacidade excedida (coluna '%1').").arg(coluna));
            return static_cast<qint32>(n);
        }
    }
    const double d = v.toDouble(&ok);
    if (!ok)
        throw DbError(dberro::TipoIncompativel, QStringLiteral("Tipo incompatível (coluna '%1').").arg(coluna));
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
    if (!ok)
        throw DbError(dberro::TipoIncompativel, QStringLiteral("Tipo incompatível (coluna '%1').").arg(coluna));
    return d;
}

} // namespace

QString campoTextoDe(const QVariant& v, const QString& coluna) { return notNull(v, coluna).toString(); }
qint32 campoInteiroDe(const QVariant& v, const QString& coluna) { return inteiroDe(notNull(v, coluna), coluna); }
QString campoTexto(const QSqlQuery& q, const QString& coluna) { return campoTextoDe(campo(q, coluna), coluna); }
qint32 campoInteiro(const QSqlQuery& q, const QString& coluna) { return campoInteiroDe(campo(q, coluna), coluna); }
double campoNumero(const QSqlQuery& q, const QString& coluna) { return numeroDe(notNull(campo(q, coluna), coluna), coluna); }
QString campoTexto(const QSqlRecord& r, const QString& coluna) { return campoTextoDe(campo(r, coluna), coluna); }
qint32 campoInteiro(const QSqlRecord& r, const QString& coluna) { return campoInteiroDe(campo(r, coluna), coluna); }

QString textoValor(const QVariant& v)
{
    if (v.isNull())
        return QString();
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok && v.typeId() != QMetaType::QString)
        return numText(d);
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

// Savepoints, so that a transaction may run inside another one.
Transaction::Transaction(const QSqlDatabase& db) : db_(db)
{
    static int seq = 0;
    nome_ = QStringLiteral("vorn_tx_%1").arg(++seq);
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("SAVEPOINT ") + nome_))
        throw errorFrom(q.lastError());
    open_ = true;
}

Transaction::~Transaction()
{
    if (!open_)
        return;
    QSqlQuery q(db_);
    q.exec(QStringLiteral("ROLLBACK TO ") + nome_);
    q.exec(QStringLiteral("RELEASE ") + nome_);
}

void Transaction::commit()
{
    if (!open_)
        return;
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("RELEASE ") + nome_))
        throw errorFrom(q.lastError());
    open_ = false;
}

} // namespace vorn::platform
